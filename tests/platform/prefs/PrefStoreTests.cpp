/*
 * Checks PrefStore against real files in a temporary folder. A test either sets values in one
 * store and reads them through another opened on the same folder, or writes raw text first and
 * looks at what opening makes of it: the values, the log, the rewritten file and any copy set
 * aside. Changes are saved as they are made, so a second store can read them while the first is
 * still open. Loops over several cases empty the folder and, where they check messages, the log
 * before each case, because the checks count files and lines.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/prefs/PrefStore.h"
#include "support/FileSizeLimit.h"
#include "support/GameTestContext.h"

namespace fs = std::filesystem;
using rc::Log;
using rc::PrefStore;

namespace {

class PrefStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder that does not exist yet, inside a fresh temporary one that goes with the test.
        dir_ = tmp_.Path() / "store";
    }

    fs::path File() const { return dir_ / "prefs.json"; }
    // Creates the folder itself, since SetUp just names it. The temporary stream closes at the end
    // of the statement, so a store opened next sees the whole text.
    void WriteRaw(const std::string& text) const {
        fs::create_directories(dir_);
        std::ofstream(File(), std::ios::binary) << text;
    }
    // Reads in binary so that copies can be compared byte for byte. A file that cannot be opened
    // gives an empty string.
    static std::string ReadRaw(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Lists the copies of bad files. The folder must exist, or the iterator throws.
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> out;
        // Finding the prefix at position 0 means the name starts with it, which leaves out
        // prefs.json and its temporary.
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0) out.push_back(e.path());
        // Directory order is unspecified, so the list is sorted to make it repeatable.
        std::sort(out.begin(), out.end());
        return out;
    }

    Log log_{Log::kEchoNothing};
    rc::test::TempDir tmp_;

    fs::path dir_;
};

TEST_F(PrefStoreTest, ValuesSurviveReopenWithEscapedKeysAndKindsKeptApart) {
    // Keys that need escaping in JSON, a key outside ASCII and the empty key, which is as valid as
    // the others.
    const std::vector<std::string> keys = {"plain", "quote\"d", "back\\slash", "new\nline", "ünïcødé ✓", ""};
    {
        PrefStore s = PrefStore::Open(log_, dir_);
        // Gives each key its own value, from -3 and 4 up to 32, so mixed-up keys would show.
        for (size_t i = 0; i < keys.size(); ++i) s.SetInt(keys[i], static_cast<int>(i) * 7 - 3);
        s.SetFloat("music_volume", 0.1f);
        s.SetFloat("neg", -3.25f);
        s.SetInt("was_float", 1);
        s.SetFloat("was_float", 2.5f);  // replaces the int
        s.SetInt("gone", 9);
        s.DeleteKey("gone");
    }
    // The first store is gone by now, so the values below can come from nowhere but the file.
    PrefStore s = PrefStore::Open(log_, dir_);
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(s.GetInt(keys[i], -99), static_cast<int>(i) * 7 - 3) << keys[i];
    // Compared exactly: the text written for a float must read back as the same float.
    EXPECT_EQ(s.GetFloat("music_volume"), 0.1f);
    EXPECT_EQ(s.GetFloat("neg"), -3.25f);
    EXPECT_EQ(s.GetFloat("was_float"), 2.5f);
    EXPECT_EQ(s.GetInt("was_float", 42), 42) << "a float key reads as absent for ints";
    EXPECT_EQ(s.GetFloat("plain", 0.5f), 0.5f) << "an int key reads as absent for floats";
    EXPECT_FALSE(s.HasKey("gone"));
    EXPECT_TRUE(s.HasKey("music_volume"));
    // Messages about the file carry its path, which contains this word, so its absence means
    // nothing was reported.
    EXPECT_FALSE(log_.Contains("prefs"));

    const auto doc = nlohmann::json::parse(ReadRaw(File()));
    EXPECT_EQ(doc["version"], 1);
    // Widened to double, 0.1f would be written as 0.10000000149011612.
    EXPECT_EQ(doc["floats"]["music_volume"].dump(), "0.1") << "floats are written in their shortest form";

    s.DeleteAll();
    // Opened while the first store is still alive, so DeleteAll must have written the file
    // already.
    EXPECT_EQ(PrefStore::Open(log_, dir_).Size(), 0u);
}

TEST_F(PrefStoreTest, EveryChangeReplacesTheFileAtomicallyAndStaleTempIsIgnored) {
    WriteRaw(R"({"version": 1, "ints": {"pp_launch_count": 4}, "floats": {}})");
    // The leftover must be neither read in place of the real file nor allowed to block the next
    // save.
    std::ofstream(dir_ / "prefs.json.tmp") << "{ half-written garbage from a crash";

    PrefStore s = PrefStore::Open(log_, dir_);
    EXPECT_EQ(s.GetInt("pp_launch_count"), 4);
    s.SetInt("pp_launch_count", 5);

    EXPECT_FALSE(fs::exists(dir_ / "prefs.json.tmp"));
    const auto doc = nlohmann::json::parse(ReadRaw(File()));
    // Compares parsed documents, so layout does not matter but an extra or lost field does.
    EXPECT_EQ(doc, nlohmann::json::parse(R"({"version": 1, "ints": {"pp_launch_count": 5}, "floats": {}})"));
    EXPECT_TRUE(AsideFiles().empty());
    EXPECT_FALSE(log_.Contains("prefs"));
}

TEST_F(PrefStoreTest, InMemoryStoreTouchesNoDisk) {
    // Built without a folder, so there is no file behind it.
    PrefStore s(log_);
    s.SetInt("a", 1);
    s.SetFloat("b", 2.0f);
    EXPECT_EQ(s.GetInt("a"), 1);
    EXPECT_EQ(s.GetFloat("b"), 2.0f);
    EXPECT_TRUE(s.FilePath().empty());
    // With nothing to write, saving counts as success.
    EXPECT_TRUE(s.Save());
    EXPECT_FALSE(fs::exists(dir_));
}

TEST_F(PrefStoreTest, UnreadableFileIsMovedAsideLoggedAndReplacedByDefaults) {
    struct Case {
        const char* name;
        std::string content;
        const char* problem;  // part of the logged message
    };
    // The first text starts with a zero byte, so its length of 12 is given; otherwise the string
    // would end before it began. The 1e400 cases are well-formed JSON that fails because no double
    // can hold the number, and the last key ends in the middle of a UTF-8 character.
    const std::vector<Case> cases = {
        {"garbage bytes", std::string("\x00\xff\x13 not json", 12), "not valid JSON"},
        {"empty file", "", "empty"},
        {"top level array", "[1, 2, 3]", "not an object"},
        {"truncated", R"({"version": 1, "ints": {"a": 1)", "not valid JSON"},
        {"number beyond double range", R"({"version": 1, "ints": {}, "floats": {"v": 1e400}})",
         "out_of_range"},
        {"negative number beyond double range", R"({"version": 1, "ints": {"a": -1e400}})",
         "number overflow"},
        {"key that is not UTF-8", "{\"version\": 1, \"ints\": {\"k\xc3\": 1}}", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies set aside by the previous case would otherwise be counted in this one.
        fs::remove_all(dir_);
        log_.Clear();
        WriteRaw(c.content);

        PrefStore s = PrefStore::Open(log_, dir_);
        EXPECT_EQ(s.Size(), 0u);
        EXPECT_EQ(s.GetInt("vibrate", 7), 7);
        // One problem gives exactly one line. Asserted because the next line indexes it.
        ASSERT_EQ(log_.Lines().size(), 1u);
        const auto& line = log_.Lines()[0];
        EXPECT_EQ(line.level, rc::LogLevel::Error);
        EXPECT_NE(line.text.find(File().string()), std::string::npos) << line.text;
        EXPECT_NE(line.text.find(c.problem), std::string::npos) << line.text;

        // The bad file is moved, not copied, so its name is free until the next save.
        EXPECT_FALSE(fs::exists(File()));
        const auto aside = AsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadRaw(aside[0]), c.content) << "the bad file is kept byte for byte";

        // The store stays usable after the failure, and its next change creates a good file.
        s.SetInt("vibrate", 0);
        EXPECT_EQ(PrefStore::Open(log_, dir_).GetInt("vibrate", 7), 0);
    }
}

TEST_F(PrefStoreTest, BadEntriesAreDroppedOrClampedAndTheRestKept) {
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case {
        const char* name;
        std::string content;
        // Also counts the survivors: the size check below expects one more than this map holds.
        std::map<std::string, int> ints;  // what is read back, beside the kept pp_launch_count
        const char* problem;
    };
    // Each file is valid JSON with one thing wrong and a good pp_launch_count beside it.
    // 4294967296 is 2 to the power 32, which plain truncation to int would turn into 0, so reading
    // the maximum proves it was clamped. For a key under both kinds the int wins.
    const std::vector<Case> cases = {
        {"string where int expected",
         R"({"version": 1, "ints": {"pp_levels_cleared": "3", "pp_launch_count": 4}})",
         {},
         "/ints/\"pp_levels_cleared\": expected an integer, got string"},
        {"float in ints",
         R"({"version": 1, "ints": {"vibrate": 1.5, "pp_launch_count": 4}})",
         {},
         "expected an integer"},
        {"int too large",
         R"({"version": 1, "ints": {"n": 4294967296, "m": -4294967296, "pp_launch_count": 4}})",
         {{"n", kMax}, {"m", std::numeric_limits<int>::min()}},
         "clamped to 2147483647"},
        {"string where float expected",
         R"({"version": 1, "ints": {"pp_launch_count": 4}, "floats": {"v": "0.1"}})",
         {},
         "expected a number"},
        {"key under both kinds",
         R"({"version": 1, "ints": {"pp_launch_count": 4}, "floats": {"pp_launch_count": 2}})",
         {},
         "also under /ints"},
        {"floats not an object",
         R"({"version": 1, "ints": {"pp_launch_count": 4}, "floats": [0.5]})",
         {},
         "/floats is a array"},
        {"version missing", R"({"ints": {"pp_launch_count": 4}})", {}, "/version is missing"},
        {"version not a number", R"({"version": "1", "ints": {"pp_launch_count": 4}})", {}, "not an integer"},
        {"version from before the first",
         R"({"version": 0, "ints": {"pp_launch_count": 4}})",
         {},
         "unknown /version 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        log_.Clear();
        WriteRaw(c.content);

        {
            // The scope ends this store before the file is opened again.
            PrefStore s = PrefStore::Open(log_, dir_);
            EXPECT_EQ(s.GetInt("pp_launch_count"), 4) << "the good entries are kept";
            // For the clamped case this is 1 + 2 = 3, while a dropped entry leaves just the good
            // one.
            EXPECT_EQ(s.Size(), 1 + c.ints.size());
            for (const auto& [key, value] : c.ints) EXPECT_EQ(s.GetInt(key), value) << key;
            EXPECT_TRUE(log_.Contains(File().string() + ": ")) << "the file is named";
            EXPECT_TRUE(log_.Contains(c.problem));
            EXPECT_FALSE(s.Unsaved()) << "the repaired file is written at once";
        }
        // Unlike an unreadable file, this one is repaired in place, so the original is set aside
        // and a corrected prefs.json takes its name.
        const auto aside = AsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadRaw(aside[0]), c.content) << "the original is kept byte for byte";

        // The repaired file reads cleanly: no second copy, nothing more to say.
        log_.Clear();
        PrefStore again = PrefStore::Open(log_, dir_);
        EXPECT_EQ(again.GetInt("pp_launch_count"), 4);
        // The message is evaluated on failure alone, so indexing the first line does no harm when
        // the log is empty.
        EXPECT_TRUE(log_.Lines().empty()) << log_.Lines()[0].text;
        EXPECT_EQ(AsideFiles().size(), 1u);
    }
    // A float beyond float range is clamped the same way.
    fs::remove_all(dir_);
    // -1e39 fits a double but exceeds the float limit of about 3.4e38, so the file parses and just
    // the value is clamped.
    WriteRaw(R"({"version": 1, "floats": {"v": -1e39}})");
    EXPECT_EQ(PrefStore::Open(log_, dir_).GetFloat("v"), -std::numeric_limits<float>::max());
}

TEST_F(PrefStoreTest, MissingSectionsAndUnknownFieldsAreFineAndUnknownFieldsRoundTrip) {
    // Has no floats section and one field the store does not know. Neither counts as damage.
    WriteRaw(R"({"version": 1, "ints": {"pp_levels_cleared": 6}, "cloud": {"token": "abc", "n": [1, 2]}})");
    PrefStore s = PrefStore::Open(log_, dir_);
    EXPECT_EQ(s.GetInt("pp_levels_cleared"), 6);
    s.SetFloat("music_volume", 0.5f);

    EXPECT_TRUE(AsideFiles().empty());
    EXPECT_FALSE(log_.Contains("prefs"));
    const auto doc = nlohmann::json::parse(ReadRaw(File()));
    // The missing section is added on saving and the unknown field is carried over whole.
    EXPECT_EQ(doc, nlohmann::json::parse(R"({"version": 1, "ints": {"pp_levels_cleared": 6},
        "floats": {"music_volume": 0.5}, "cloud": {"token": "abc", "n": [1, 2]}})"));
}

TEST_F(PrefStoreTest, NewerFileIsReadAsFarAsUnderstoodAndNeverWrittenWithLess) {
    // Mixes entries the store can read with ones it cannot: an integer too wide for int, a string
    // among the ints and an array among the floats.
    const auto original = nlohmann::json::parse(R"({
        "version": 3,
        "ints": {"pp_levels_cleared": 12, "pp_launch_count": 30, "wide": 10000000000, "named": "gold"},
        "floats": {"music_volume": 0.25, "curve": [0.1, 0.2]},
        "cloud": {"slot": 2}})");
    WriteRaw(original.dump());

    PrefStore s = PrefStore::Open(log_, dir_);
    EXPECT_EQ(s.GetInt("pp_levels_cleared"), 12) << "progress is not lost to a newer file";
    EXPECT_EQ(s.GetFloat("music_volume"), 0.25f);
    // In a newer file an oversized integer reads as absent instead of being clamped, so its real
    // value can be written back.
    EXPECT_FALSE(s.HasKey("wide"));
    EXPECT_FALSE(s.HasKey("named"));
    EXPECT_TRUE(AsideFiles().empty());
    EXPECT_TRUE(log_.Contains("newer version (3)"));
    EXPECT_EQ(nlohmann::json::parse(ReadRaw(File())), original) << "reading alone does not rewrite it";

    s.SetInt("pp_launch_count", 31);
    s.SetInt("named", 1);  // a key set here replaces the entry it could not read
    // Starting from the original makes the comparison cover what must survive: version 3, the
    // unread entries and the unknown section.
    auto expected = original;
    expected["ints"]["pp_launch_count"] = 31;
    expected["ints"]["named"] = 1;
    EXPECT_EQ(nlohmann::json::parse(ReadRaw(File())), expected);
    // The store must forget the old text under this key, or the deletion would bring it back on
    // the next save.
    s.DeleteKey("named");  // the entry it replaced does not come back
    expected["ints"].erase("named");
    EXPECT_EQ(nlohmann::json::parse(ReadRaw(File())), expected);
}

TEST_F(PrefStoreTest, DamagedBytesQuotedInTheLogStillGiveAReport) {
    // These first two bytes are not valid UTF-8, and nlohmann's dump throws on such text by
    // default. A log line quoting them must therefore be made printable before it enters the
    // report.
    WriteRaw("\xff\xfe{ damaged");
    rc::test::GameTestContext::Options options;
    // Points the game's own store at the damaged file.
    options.userDir = dir_;
    rc::test::GameTestContext ctx(options);
    ctx.Simulate(0.1f);
    std::string report;
    ASSERT_NO_THROW(report = ctx.Report().dump());
    EXPECT_NE(report.find("is unusable"), std::string::npos);
    EXPECT_EQ(AsideFiles().size(), 1u);
}

TEST_F(PrefStoreTest, SecondCorruptionKeepsTheFirstAsideCopy) {
    WriteRaw("first bad");
    // The returned store is dropped at once; opening alone moves the bad file aside, so the next
    // raw text starts a new file.
    PrefStore::Open(log_, dir_);
    WriteRaw("second bad");
    PrefStore::Open(log_, dir_);

    const auto aside = AsideFiles();
    // The two opens follow each other closely, so the names of the copies must differ even then.
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents = {ReadRaw(aside[0]), ReadRaw(aside[1])};
    // The order of the names need not tell which copy came first, so the contents are sorted
    // before comparing.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first bad", "second bad"}));
}

TEST_F(PrefStoreTest, FailedWritesOnAFullDiskAreLoggedOnceAndRetried) {
    PrefStore s = PrefStore::Open(log_, dir_);
    // Saved normally, which leaves a good file with the value 1 for the failures to endanger.
    s.SetInt("pp_levels_cleared", 1);
    {
        // Stands in for a full disk while this scope lasts.
        rc::test::FileSizeLimit full(8);  // the next file is cut off after 8 bytes
        s.SetInt("pp_levels_cleared", 2);
        s.SetInt("pp_launch_count", 3);
        s.SetInt("pp_levels_cleared", 2);  // same value again still retries while unsaved
        // The fourth failed attempt: three sets and this Save.
        EXPECT_FALSE(s.Save());
    }
    size_t said = 0;
    // Each comparison adds 1 or 0, so this counts the matching lines.
    for (const auto& l : log_.Lines()) said += l.text.find("could not save") != std::string::npos;
    EXPECT_EQ(said, 1u) << "one line for the whole run of failures";
    EXPECT_TRUE(log_.Contains("File too large")) << "the cause is named";
    // Memory keeps the new values while the file still has the old ones.
    EXPECT_EQ(s.GetInt("pp_levels_cleared"), 2);
    EXPECT_TRUE(s.Unsaved());
    EXPECT_EQ(nlohmann::json::parse(ReadRaw(File()))["ints"]["pp_levels_cleared"], 1)
        << "the old file is intact";
    // The one entry left in the folder is prefs.json.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
        << "no temporary left";

    // Retried by the next change...
    s.SetFloat("sfx_volume", 1.0f);
    // One successful write stores everything pending, including the launch count that failed
    // earlier.
    EXPECT_FALSE(s.Unsaved());
    EXPECT_TRUE(log_.Contains("after 4 failed attempts"));
    EXPECT_EQ(PrefStore::Open(log_, dir_).GetInt("pp_launch_count"), 3);

    // ...by Save...
    {
        rc::test::FileSizeLimit full(8);
        // Fails under the limit and stays pending. Lifting the limit then lets Save succeed with
        // no further change.
        s.SetInt("pp_levels_cleared", 3);
        full.Lift();
        EXPECT_TRUE(s.Save());
    }
    EXPECT_EQ(PrefStore::Open(log_, dir_).GetInt("pp_levels_cleared"), 3);

    // ...and when the store goes, as the game quits.
    {
        rc::test::FileSizeLimit full(8);
        // Fails and stays pending when the limit ends with the scope. The store is then moved into
        // a short-lived one, which takes the pending change along and writes it on destruction.
        s.SetInt("pp_levels_cleared", 4);
    }
    { PrefStore gone = std::move(s); }
    EXPECT_EQ(PrefStore::Open(log_, dir_).GetInt("pp_levels_cleared"), 4);
}

TEST_F(PrefStoreTest, BlockedTemporaryNameIsWorkedAround) {
    const fs::path tmp = dir_ / "prefs.json.tmp";
    const fs::path outside = tmp_.Path() / "outside.txt";
    struct Case {
        const char* name;
        // Puts the obstacle in place. Run later, when the folder exists, because creating the link
        // needs its parent.
        std::function<void()> block;
    };
    const std::vector<Case> cases = {
        {"empty folder", [&] { fs::create_directories(tmp); }},
        {"folder with a file in it",
         [&] {
             fs::create_directories(tmp);
             // A folder that is not empty cannot be deleted by a plain remove, so this is harder
             // to clear than the first case.
             std::ofstream(tmp / "keep.txt") << "not ours";
         }},
        {"link to a file elsewhere", [&] { fs::create_symlink(outside, tmp); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        // Written anew for each case, so a change made through the link in one case cannot hide in
        // the next.
        std::ofstream(outside) << "untouched";
        log_.Clear();
        PrefStore s = PrefStore::Open(log_, dir_);
        c.block();  // after opening, which clears what it can of a killed run's leftovers

        s.SetInt("pp_levels_cleared", 5);
        // A second save shows that the way around the obstacle works repeatedly, not just once.
        s.SetInt("pp_levels_cleared", 6);
        EXPECT_FALSE(s.Unsaved());
        EXPECT_FALSE(log_.Contains("could not save"));
        EXPECT_EQ(PrefStore::Open(log_, dir_).GetInt("pp_levels_cleared"), 6);
        EXPECT_EQ(ReadRaw(outside), "untouched") << "a link is never written through";
        // The obstacle itself may remain, but no file under another name may be left from working
        // around it.
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "prefs.json" || name == "prefs.json.tmp") << name << " left behind";
        }
    }
}

TEST_F(PrefStoreTest, RefusesValuesAndKeysJsonCannotHold) {
    PrefStore s = PrefStore::Open(log_, dir_);
    s.SetFloat("v", 0.5f);
    // JSON has no infinity, so the call is refused and the earlier 0.5 stays, rather than the key
    // being removed.
    s.SetFloat("v", std::numeric_limits<float>::infinity());
    s.SetFloat("n", std::nanf(""));
    // The last byte is not valid UTF-8, so this key could not be written as JSON text.
    s.SetInt(std::string("bad\xff", 4), 1);
    EXPECT_EQ(s.GetFloat("v"), 0.5f);
    EXPECT_FALSE(s.HasKey("n"));
    EXPECT_EQ(s.Size(), 1u);
    // The refused calls must leave the file readable with its one good value.
    EXPECT_EQ(PrefStore::Open(log_, dir_).GetFloat("v"), 0.5f);
}

}  // namespace
