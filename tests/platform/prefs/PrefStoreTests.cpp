#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"
#include "support/GameTestContext.h"
#include "platform/prefs/PrefStore.h"

namespace fs = std::filesystem;
using rc::Log;
using rc::PrefStore;

namespace {

class PrefStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder that does not exist yet, inside a fresh temporary one that goes with the test.
        dir_ = tmp_.Path() / "store";
        Log::Clear();
        Log::SetEchoLevel(static_cast<int>(rc::LogLevel::Error) + 1);
    }
    void TearDown() override {
        Log::SetEchoLevel(static_cast<int>(rc::LogLevel::Info));
    }

    fs::path File() const { return dir_ / "prefs.json"; }
    void WriteRaw(const std::string& text) const {
        fs::create_directories(dir_);
        std::ofstream(File(), std::ios::binary) << text;
    }
    static std::string ReadRaw(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0) out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }

    rc::test::TempDir tmp_;

    fs::path dir_;
};

TEST_F(PrefStoreTest, ValuesSurviveReopenWithEscapedKeysAndKindsKeptApart) {
    const std::vector<std::string> keys = {"plain", "quote\"d", "back\\slash", "new\nline", "ünïcødé ✓", ""};
    {
        PrefStore s = PrefStore::Open(dir_);
        for (size_t i = 0; i < keys.size(); ++i) s.SetInt(keys[i], static_cast<int>(i) * 7 - 3);
        s.SetFloat("music_volume", 0.1f);
        s.SetFloat("neg", -3.25f);
        s.SetInt("was_float", 1);
        s.SetFloat("was_float", 2.5f);  // replaces the int
        s.SetInt("gone", 9);
        s.DeleteKey("gone");
    }
    PrefStore s = PrefStore::Open(dir_);
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(s.GetInt(keys[i], -99), static_cast<int>(i) * 7 - 3) << keys[i];
    EXPECT_EQ(s.GetFloat("music_volume"), 0.1f);
    EXPECT_EQ(s.GetFloat("neg"), -3.25f);
    EXPECT_EQ(s.GetFloat("was_float"), 2.5f);
    EXPECT_EQ(s.GetInt("was_float", 42), 42) << "a float key reads as absent for ints";
    EXPECT_EQ(s.GetFloat("plain", 0.5f), 0.5f) << "an int key reads as absent for floats";
    EXPECT_FALSE(s.HasKey("gone"));
    EXPECT_TRUE(s.HasKey("music_volume"));
    EXPECT_FALSE(Log::Contains("prefs"));

    const auto doc = nlohmann::json::parse(ReadRaw(File()));
    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["floats"]["music_volume"].dump(), "0.1") << "floats are written in their shortest form";

    s.DeleteAll();
    EXPECT_EQ(PrefStore::Open(dir_).Size(), 0u);
}

TEST_F(PrefStoreTest, EveryChangeReplacesTheFileAtomicallyAndStaleTempIsIgnored) {
    WriteRaw(R"({"version": 1, "ints": {"pp_launch_count": 4}, "floats": {}})");
    std::ofstream(dir_ / "prefs.json.tmp") << "{ half-written garbage from a crash";

    PrefStore s = PrefStore::Open(dir_);
    EXPECT_EQ(s.GetInt("pp_launch_count"), 4);
    s.SetInt("pp_launch_count", 5);

    EXPECT_FALSE(fs::exists(dir_ / "prefs.json.tmp"));
    const auto doc = nlohmann::json::parse(ReadRaw(File()));
    EXPECT_EQ(doc, nlohmann::json::parse(R"({"version": 1, "ints": {"pp_launch_count": 5}, "floats": {}})"));
    EXPECT_TRUE(AsideFiles().empty());
    EXPECT_FALSE(Log::Contains("prefs"));
}

TEST_F(PrefStoreTest, InMemoryStoreTouchesNoDisk) {
    PrefStore s;
    s.SetInt("a", 1);
    s.SetFloat("b", 2.0f);
    EXPECT_EQ(s.GetInt("a"), 1);
    EXPECT_EQ(s.GetFloat("b"), 2.0f);
    EXPECT_TRUE(s.FilePath().empty());
    EXPECT_TRUE(s.Save());
    EXPECT_FALSE(fs::exists(dir_));
}

TEST_F(PrefStoreTest, CorruptFileIsMovedAsideLoggedAndReplacedByDefaults) {
    struct Case {
        const char* name;
        std::string content;
        const char* problem;  // part of the logged message
    };
    const std::vector<Case> cases = {
        {"garbage bytes", std::string("\x00\xff\x13 not json", 12), "not valid JSON"},
        {"empty file", "", "empty"},
        {"top level array", "[1, 2, 3]", "not an object"},
        {"missing floats", R"({"version": 1, "ints": {}})", "/floats"},
        {"unknown field", R"({"version": 1, "ints": {}, "floats": {}, "extra": 0})", "unknown field /extra"},
        {"string where int expected", R"({"version": 1, "ints": {"vibrate": "yes"}, "floats": {}})",
         "/ints/\"vibrate\": expected an integer, got string"},
        {"float in ints", R"({"version": 1, "ints": {"vibrate": 1.5}, "floats": {}})", "expected an integer"},
        {"int too large", R"({"version": 1, "ints": {"n": 4294967296}, "floats": {}})", "32-bit"},
        {"string where float expected", R"({"version": 1, "ints": {}, "floats": {"v": "0.1"}})",
         "expected a number"},
        {"unknown version", R"({"version": 2, "ints": {}, "floats": {}})", "unknown /version 2"},
        {"truncated", R"({"version": 1, "ints": {"a": 1)", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        Log::Clear();
        WriteRaw(c.content);

        PrefStore s = PrefStore::Open(dir_);
        EXPECT_EQ(s.Size(), 0u);
        EXPECT_EQ(s.GetInt("vibrate", 7), 7);
        ASSERT_EQ(Log::Lines().size(), 1u);
        const auto& line = Log::Lines()[0];
        EXPECT_EQ(line.level, rc::LogLevel::Error);
        EXPECT_NE(line.text.find(File().string()), std::string::npos) << line.text;
        EXPECT_NE(line.text.find(c.problem), std::string::npos) << line.text;

        EXPECT_FALSE(fs::exists(File()));
        const auto aside = AsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadRaw(aside[0]), c.content) << "the bad file is kept byte for byte";

        s.SetInt("vibrate", 0);
        EXPECT_EQ(PrefStore::Open(dir_).GetInt("vibrate", 7), 0);
    }
}

TEST_F(PrefStoreTest, SecondCorruptionKeepsTheFirstAsideCopy) {
    WriteRaw("first bad");
    PrefStore::Open(dir_);
    WriteRaw("second bad");
    PrefStore::Open(dir_);

    const auto aside = AsideFiles();
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents = {ReadRaw(aside[0]), ReadRaw(aside[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first bad", "second bad"}));
}

TEST_F(PrefStoreTest, FailedWriteIsLoggedKeepsTheValueAndIsRetriedBySave) {
    PrefStore s = PrefStore::Open(dir_);
    s.SetInt("pp_levels_cleared", 1);
    fs::create_directory(dir_ / "prefs.json.tmp");  // the temporary file cannot be created

    s.SetInt("pp_levels_cleared", 2);
    EXPECT_TRUE(Log::Contains("could not save"));
    EXPECT_EQ(s.GetInt("pp_levels_cleared"), 2);
    EXPECT_EQ(PrefStore::Open(dir_).GetInt("pp_levels_cleared"), 1) << "the old file is intact";

    s.SetInt("pp_levels_cleared", 2);  // same value again still retries while unsaved
    fs::remove(dir_ / "prefs.json.tmp");
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(PrefStore::Open(dir_).GetInt("pp_levels_cleared"), 2);
}

TEST_F(PrefStoreTest, RefusesValuesAndKeysJsonCannotHold) {
    PrefStore s = PrefStore::Open(dir_);
    s.SetFloat("v", 0.5f);
    s.SetFloat("v", std::numeric_limits<float>::infinity());
    s.SetFloat("n", std::nanf(""));
    s.SetInt(std::string("bad\xff", 4), 1);
    EXPECT_EQ(s.GetFloat("v"), 0.5f);
    EXPECT_FALSE(s.HasKey("n"));
    EXPECT_EQ(s.Size(), 1u);
    EXPECT_EQ(PrefStore::Open(dir_).GetFloat("v"), 0.5f);
}

}  // namespace
