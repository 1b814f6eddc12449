// The rollcup executable, run as a player or CI would: flags, report, saved state, bad data.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "platform/analytics/AnalyticsQueue.h"
#include "platform/input/DebugKeys.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/DebugLines.h"
#include "support/GameTestContext.h"
#include "tools/leveltool/LevelTool.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;

// Runs the built executable as a child process and judges it from outside: by exit status,
// captured output, the JSON report and the files left in the user folder. A test usually builds a
// command line around a temporary folder, hands it to RunGame, then reads the results back through
// Report, ReadBytes, PrefStore or AnalyticsQueue. Some checks run in process instead and call the
// command-line parser, GameRunner or the level validator directly. Runs given the same folder
// share its saved state, so in the tests that launch twice the order of runs matters.
struct RunResult {
    int status;
    std::string out;
};

// For runs that start SDL's video: under the sanitizers, the D-Bus connection SDL opens and the GL
// driver it unloads at exit read as leaks that are not the game's.
const std::string kVideoEnv = "env ASAN_OPTIONS=detect_leaks=0";
// Clearing the display variables gives the same start on a desktop and on a CI machine. Tests
// append further NAME=value words to this string; env applies them after the unsets, so an
// appended DISPLAY or SDL_VIDEODRIVER takes effect.
const std::string kNoDisplayEnv =
    "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy";

// Run the game with these arguments; `env` goes before it on the shell line ("env -u DISPLAY").
RunResult RunGame(const std::string& args, const std::string& env = "") {
    // stderr is folded into the pipe, so a test can search for a message whichever stream it went
    // to. The arguments reach the shell unquoted, so paths in them must hold no spaces or shell
    // characters.
    const std::string cmd = env + " " + std::string(ROLLCUP_BINARY_DIR) + "/app/rollcup " + args + " 2>&1";
    // -1 lies outside the 0 to 255 range of real exit codes, so a run that could not be started is
    // not mistaken for one that finished.
    RunResult r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    // The pipe has been read to its end by now, so the child cannot be stuck writing while pclose
    // waits for it. pclose returns a wait status, which still has to be decoded.
    int st = pclose(p);
    // A process ended by a signal has no exit code and becomes -1; if the shell reports the death
    // itself, it arrives as 128 plus the signal number. Neither equals the 0 or 2 that the tests
    // expect.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A missing or malformed report makes parse throw, which ends the calling test as failed. Checking
// the exit status first gives a clearer message, because the run's output can be printed with it.
nlohmann::json Report(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in);
}

TEST(Runner, FreshFolderStartsLevelOneAndCountsLaunches) {
    TempDir user;
    const std::string base = "--headless --frames 10 --user-dir " + user.Path().string();
    RunResult r = RunGame(base + " --report " + (user.Path() / "r1.json").string());
    ASSERT_EQ(r.status, 0) << r.out;
    auto rep = Report(user.Path() / "r1.json");
    EXPECT_EQ(rep["gameState"], "InGame");
    EXPECT_EQ(rep["hudText"], "level : 1");
    EXPECT_EQ(rep["frames"], 10);
    // Fatal on purpose: the lines below index entry 0, which must exist.
    ASSERT_EQ(rep["analytics"].size(), 1u);
    EXPECT_EQ(rep["analytics"][0]["event"], "game_started");
    EXPECT_EQ(rep["analytics"][0]["level"], "Level_0001");
    // The store is opened from disk after the process has ended, so this proves that the run saved
    // its count.
    EXPECT_EQ(PrefStore::Open(QuietLog(), user.Path()).GetInt("pp_launch_count", 0), 1);
    // The same folder again: the second launch must read the stored 1 and write 2, where a reset
    // would leave 1.
    ASSERT_EQ(RunGame(base).status, 0);
    EXPECT_EQ(PrefStore::Open(QuietLog(), user.Path()).GetInt("pp_launch_count", 0), 2);
}

TEST(Runner, NextLevelIsStoredForTheNextRun) {
    TempDir user;
    {
        // The temporary stream is closed at the end of this statement, so the script is complete
        // before the game opens it. At 60 frames a second the 10 frames cover about 0.17 s, so the
        // press at 0.05 s falls inside the run.
        std::ofstream(user.Path() / "in.json")
            << R"({"events": [{"t": 0.05, "invoke": "OnNextLevelButtonPressed"}]})";
    }
    const std::string base = "--headless --frames 10 --user-dir " + user.Path().string();
    ASSERT_EQ(RunGame(base + " --input " + (user.Path() / "in.json").string()).status, 0);
    EXPECT_EQ(PrefStore::Open(QuietLog(), user.Path()).GetInt("pp_levels_cleared", 0), 1);
    // This run gets no input script, so level 2 can only come from the stored count: one level
    // cleared puts the player on the second.
    RunResult r = RunGame(base + " --report " + (user.Path() / "r.json").string());
    ASSERT_EQ(r.status, 0) << r.out;
    auto rep = Report(user.Path() / "r.json");
    EXPECT_EQ(rep["hudText"], "level : 2");
    EXPECT_EQ(rep["analytics"][0]["level"], "Level_0002");
}

// The file's bytes, or nullopt when there is no such file.
std::optional<std::string> ReadBytes(const fs::path& file) {
    // Keeping "no file" apart from "empty file" lets a before-and-after comparison also catch a
    // file that was newly created.
    if (!fs::exists(file)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Play a level's own solution to the win; "--level N" or nothing for the stored level.
RunResult PlayToWin(const TempDir& user, const std::string& extra) {
    // The run ends at the win, and 60 seconds is the ceiling for one that never gets there. The
    // report always lands in r.json in the user folder, where the callers look for it.
    return RunGame("--headless --play-solution --until-won --seconds 60 --user-dir " + user.Path().string() +
                   " --report " + (user.Path() / "r.json").string() + " " + extra);
}

// A stored file written the way no save would write it, so any rewrite shows.
constexpr const char* kStoredPrefs =
    R"({"version":1,"ints":{"pp_launch_count":7,"pp_levels_cleared":1},"floats":{}})";

TEST(Runner, LevelFlagWinsTheAskedLevelAndLeavesSavedStateAlone) {
    // The stored case shows that existing files are not rewritten, the fresh one that none are
    // created.
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "with stored progress" : "in a fresh folder");
        // Declared inside the loop so that the second case starts from an empty folder and not
        // from the first one's files.
        TempDir user;
        if (stored) {
            std::ofstream(user.Path() / "prefs.json", std::ios::binary) << kStoredPrefs;
            fs::create_directories(user.Path() / "analytics");
            std::ofstream(user.Path() / "analytics/events.jsonl", std::ios::binary)
                << "{\"event\":\"game_started\"}\n";
        }
        // Both snapshots must be taken before the run; in the fresh case they are nullopt.
        const auto prefsBefore = ReadBytes(user.Path() / "prefs.json");
        const auto analyticsBefore = ReadBytes(user.Path() / "analytics/events.jsonl");

        RunResult r = PlayToWin(user, "--level 3");
        ASSERT_EQ(r.status, 0) << r.out;
        auto rep = Report(user.Path() / "r.json");
        EXPECT_EQ(rep["gameState"], "LevelComplete");
        // The index counts from zero while the labels count from one: index 3 goes with "level :
        // 4", "Level_04" and "Level_0004".
        EXPECT_EQ(rep["levelIndex"], 3);
        EXPECT_EQ(rep["hudText"], "level : 4");
        ASSERT_EQ(rep["rounds"].size(), 1u);
        EXPECT_EQ(rep["rounds"][0]["levelIndex"], 3);
        EXPECT_EQ(rep["rounds"][0]["levelName"], "Level_04");
        EXPECT_EQ(rep["rounds"][0]["result"], "won");
        // The run's events are still reported, just not appended to the player's file.
        ASSERT_EQ(rep["analytics"].size(), 2u);
        EXPECT_EQ(rep["analytics"][1]["event"], "game_finished");
        EXPECT_EQ(rep["analytics"][1]["level"], "Level_0004");

        // Two nullopts compare equal, so in the fresh folder this passes only if the file is still
        // absent.
        EXPECT_EQ(ReadBytes(user.Path() / "prefs.json"), prefsBefore);
        EXPECT_EQ(ReadBytes(user.Path() / "analytics/events.jsonl"), analyticsBefore);
        EXPECT_FALSE(fs::exists(user.Path() / "prefs.json.tmp"));
    }
}

TEST(Runner, ReportedSceneObjectsStayFlatOverRetriedRounds) {
    // Each round draws a kept line, drops and is retried; a finished round leaves nothing behind.
    TempDir user;
    // Plays the given number of drawn and retried rounds in one process and returns the object
    // count from its report. The checks inside are EXPECTs because gtest's fatal asserts cannot be
    // used in a function that returns a value.
    auto objectsAfter = [&](int rounds) {
        nlohmann::json events = nlohmann::json::array();
        for (int i = 0; i < rounds; ++i) {
            // Rounds start one second apart. The first presses at 0.2, moves at 0.3 and 0.4, lifts
            // at 0.45 and retries at 1.0, which leaves 0.2 s before the next press at 1.2.
            const double t = 0.2 + i * 1.0;
            events.push_back({{"t", t}, {"pointer", "down"}, {"world", {-1.5, 1.0}}});
            events.push_back({{"t", t + 0.1}, {"pointer", "move"}, {"world", {0.0, 0.6}}});
            events.push_back({{"t", t + 0.2}, {"pointer", "move"}, {"world", {1.5, 0.5}}});
            events.push_back({{"t", t + 0.25}, {"pointer", "up"}});
            events.push_back({{"t", t + 0.8}, {"invoke", "OnRetryButtonPressed"}});
        }
        const fs::path in = user.Path() / "in.json", out = user.Path() / "r.json";
        std::ofstream(in) << nlohmann::json({{"events", events}}).dump();
        // The last retry comes at exactly `rounds` seconds, so the extra half second lets the new
        // round run equally long in each call: 1.0 to 1.5 for one round, 6.0 to 6.5 for six. The
        // two counts are therefore taken at the same point of a round.
        RunResult r = RunGame("--headless --seconds " + std::to_string(rounds + 0.5) + " --user-dir " +
                              user.Path().string() + " --input " + in.string() + " --report " + out.string());
        EXPECT_EQ(r.status, 0) << r.out;
        auto rep = Report(out);
        // Each retry opens another round, so N retries give N + 1 rounds. This proves that the
        // scripted presses took effect.
        EXPECT_EQ(rep["roundsPlayed"], rounds + 1);
        return rep["sceneObjects"].get<int>();
    };
    const int afterOne = objectsAfter(1);
    // Without this, two reports of zero objects would satisfy the comparison below.
    EXPECT_GT(afterOne, 0);
    // An object left over from each round would raise this count by five against the single-round
    // run.
    EXPECT_EQ(objectsAfter(6), afterOne);
}

TEST(Runner, WinWithoutLevelFlagIsStored) {
    TempDir user;
    // The counterpart of the --level test: the same stored file, but here the run is expected to
    // change it.
    std::ofstream(user.Path() / "prefs.json", std::ios::binary) << kStoredPrefs;
    RunResult r = PlayToWin(user, "");
    ASSERT_EQ(r.status, 0) << r.out;
    auto rep = Report(user.Path() / "r.json");
    EXPECT_EQ(rep["gameState"], "LevelComplete");
    // One level cleared in the stored file means that index 1, the second level, is played.
    EXPECT_EQ(rep["levelIndex"], 1);
    PrefStore prefs = PrefStore::Open(QuietLog(), user.Path());
    // The win moves the cleared count from 1 to 2 and the launch moves its own count from 7 to 8.
    // The fallback of -1 keeps a missing key from looking like a stored value.
    EXPECT_EQ(prefs.GetInt("pp_levels_cleared", -1), 2);
    EXPECT_EQ(prefs.GetInt("pp_launch_count", -1), 8);
    const auto events = AnalyticsQueue::ReadFile(QuietLog(), user.Path() / "analytics/events.jsonl");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["event"], "game_finished");
    EXPECT_EQ(events[1]["won"], true);
}

TEST(Runner, CorruptPrefsDoNotStopTheGame) {
    TempDir user;
    {
        // Wrong in two ways: the count is a string, and the outer brace is never closed, so the
        // text is not valid JSON at all.
        std::ofstream(user.Path() / "prefs.json")
            << "{\"version\": 1, \"ints\": {\"pp_launch_count\": \"x\"}";
    }
    RunResult r = RunGame("--headless --frames 3 --user-dir " + user.Path().string() + " --report " +
                          (user.Path() / "r.json").string());
    ASSERT_EQ(r.status, 0) << r.out;
    auto rep = Report(user.Path() / "r.json");
    EXPECT_EQ(rep["gameState"], "InGame");
    // The position of the message among the log lines is not fixed, so the whole log is searched;
    // it only has to name the file.
    bool logged = false;
    for (const auto& l : rep["log"])
        logged |= l["text"].get<std::string>().find("prefs.json") != std::string::npos;
    EXPECT_TRUE(logged);
    // Nothing could be taken from the broken file, so counting starts again at zero and this
    // launch makes it 1. It also shows that a readable file has replaced the broken one.
    EXPECT_EQ(PrefStore::Open(QuietLog(), user.Path()).GetInt("pp_launch_count", 0), 1);
}

TEST(Runner, BadFlagsAndBadDataExitWithStatusTwo) {
    TempDir user;
    // `expect` is the piece of output that tells the user what was wrong: the flag for the bad
    // flags, the file name for the bad data. none.json is never created, while huge.json is
    // written below, before the loop runs; its 1e400 is past the largest double, about 1.8e308.
    struct Case {
        std::string args;
        std::string expect;
    } cases[] = {
        {"--bogus", "see rollcup --help"},
        {"--frames minus", "--frames"},
        {"--size 12", "--size"},
        {"--headless --frames 1 --user-dir " + user.Path().string() + " --input " +
             (user.Path() / "none.json").string(),
         "none.json"},
        {"--headless --frames 1 --user-dir " + user.Path().string() + " --input " +
             (user.Path() / "huge.json").string(),
         "huge.json"},
    };
    { std::ofstream(user.Path() / "huge.json") << R"({"events": [{"t": 1e400, "pointer": "down"}]})"; }
    for (const auto& c : cases) {
        RunResult r = RunGame(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.expect), std::string::npos) << r.out;
    }
    // A broken level file in a copy of the data: named with its pointer, no crash.
    TempDir data;
    // The level is broken in a private copy, since the built assets are shared with the other
    // tests.
    fs::copy(GameTestContext::BuildAssetDir(), data.Path(), fs::copy_options::recursive);
    {
        // Well-formed JSON with a string where a number belongs, so the failure comes from
        // checking the field and not from parsing. The JSON pointer expected below leads to that
        // field: the first component of the root.
        std::ofstream(data.Path() / "levels/Level_02.json")
            << R"({"root": {"name": "L", "components": [{"type": "LevelManager", "TargetCollectCt": "many"}]}})";
    }
    RunResult r = RunGame("--headless --frames 1 --data " + data.Path().string() + " --user-dir " +
                          user.Path().string());
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("Level_02.json"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("/root/components/0/TargetCollectCt"), std::string::npos) << r.out;
}

TEST(Runner, WindowedStartWithoutDisplayStopsUnlessOffscreenIsAsked) {
    TempDir user;
    const std::string args =
        "--frames 5 --user-dir " + user.Path().string() + " --report " + (user.Path() / "r.json").string();
    // Two ways to be without a display: none named at all, and one named that is not expected to
    // answer. Both must stop with the same advice.
    for (const std::string& env : {kNoDisplayEnv, kNoDisplayEnv + " DISPLAY=:77"}) {
        RunResult r = RunGame(args, env);
        EXPECT_EQ(r.status, 2) << env << "\n" << r.out;
        EXPECT_NE(r.out.find("no display found"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("--headless"), std::string::npos) << r.out;
        // The run has to stop before it writes a report. It also means that the report read at the
        // end of this test comes from the offscreen run.
        EXPECT_FALSE(fs::exists(user.Path() / "r.json"));
    }
    RunResult r = RunGame(args, kNoDisplayEnv + " SDL_VIDEODRIVER=offscreen");
    // A machine without an offscreen GL context cannot run this part, which says nothing about the
    // game, so the test is skipped and not failed.
    if (r.out.find("cannot open a window with OpenGL") != std::string::npos)
        GTEST_SKIP() << "no offscreen GL context: " << r.out;
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Report(user.Path() / "r.json")["frames"], 5);
}

// Opening the sound device is slow, so a windowed game opens it once its first frame is out.
TEST(Runner, WindowedRunOpensTheSoundDeviceAfterTheFirstFrame) {
    TempDir user;
    // The order is read from the printed output, so the log must be echoed, which is what
    // --verbose is for here.
    RunResult r = RunGame("--frames 3 --verbose --level 0 --user-dir " + user.Path().string(),
                          kNoDisplayEnv + " SDL_VIDEODRIVER=offscreen");
    if (r.out.find("cannot open a window with OpenGL") != std::string::npos)
        GTEST_SKIP() << "no offscreen GL context: " << r.out;
    ASSERT_EQ(r.status, 0) << r.out;
    // The log's echo, in order: the start-up timings are written after the first frame.
    const size_t firstFrame = r.out.find("start-up:"), opened = r.out.find("audio: SDL_mixer open");
    // Both searches must be known to have succeeded before the positions are compared: npos is the
    // largest size_t, so a missing audio line would otherwise count as coming later.
    ASSERT_NE(firstFrame, std::string::npos) << r.out;
    ASSERT_NE(opened, std::string::npos) << "the dummy driver opens\n" << r.out;
    EXPECT_GT(opened, firstFrame) << r.out;
    // The search starts at the start-up line, so an earlier mention of a first frame does not
    // count.
    EXPECT_NE(r.out.find("first frame", firstFrame), std::string::npos) << r.out;
}

TEST(Runner, UnwritableReportOrScreenshotIsAnErrorNamingThePath) {
    TempDir user;
    const std::string base = "--headless --frames 2 --user-dir " + user.Path().string();
    // This folder is never created, so opening a file beneath it fails.
    const std::string missing = (user.Path() / "missing").string();
    // The second case gives the report a writable path, so that only the screenshot fails; the
    // check after the loop reads that report.
    struct Case {
        std::string args;
        std::string path;
    } cases[] = {
        {" --report " + missing + "/r.json", missing + "/r.json"},
        {" --screenshot " + missing + "/s.png --report " + (user.Path() / "r.json").string(),
         missing + "/s.png"},
    };
    for (const auto& c : cases) {
        RunResult r = RunGame(base + c.args, kVideoEnv);
        if (r.out.find("cannot open a window with OpenGL") != std::string::npos)
            GTEST_SKIP() << "no offscreen GL context: " << r.out;
        // EXPECT lets the second case run even when the first one fails.
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find("cannot write the"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.path), std::string::npos) << r.out;
    }
    // The report is still written when only the screenshot failed, and says so.
    EXPECT_EQ(Report(user.Path() / "r.json")["screenshots"][0]["written"], false);
}

TEST(Runner, ScreenshotTimePastTheEndIsReportedAsTheLastFrame) {
    TempDir user;
    const fs::path late = user.Path() / "late.png", early = user.Path() / "early.png";
    // Each --screenshot-at belongs to the --screenshot before it. The late shot is named first, so
    // it is entry 0 in the report and the early one is entry 1.
    RunResult r = RunGame("--headless --frames 30 --user-dir " + user.Path().string() + " --screenshot " +
                              late.string() + " --screenshot-at 100 --screenshot " + early.string() +
                              " --screenshot-at 0.2 --report " + (user.Path() / "r.json").string(),
                          kVideoEnv);
    if (r.out.find("cannot open a window with OpenGL") != std::string::npos)
        GTEST_SKIP() << "no offscreen GL context: " << r.out;
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("before --screenshot-at 100"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(late));
    EXPECT_TRUE(fs::exists(early));
    const auto shots = Report(user.Path() / "r.json")["screenshots"];
    ASSERT_EQ(shots.size(), 2u);
    // 30 frames at 60 a second end the run at 0.5 s, long before the 100 s asked for.
    const double end = 30.0 / 60.0;
    // The report keeps the time asked for in "at" beside the real one in "takenAt", so a late shot
    // shows 100 and about 0.5.
    EXPECT_EQ(shots[0]["at"], 100.0);
    EXPECT_NEAR(shots[0]["takenAt"].get<double>(), end, 1e-4);
    EXPECT_EQ(shots[0]["afterEnd"], true);
    // A shot can only be taken on a frame, so the time may be off by one frame length; 0.2 s is
    // frame 12.
    EXPECT_NEAR(shots[1]["takenAt"].get<double>(), 0.2, 1.0 / 60.0);
    EXPECT_EQ(shots[1]["afterEnd"], false);
}

// The flags of a usage block, one "--flag METAVAR" (or "--flag") per option line: a line that
// starts with spaces and "--"; the flag's description follows after two spaces.
std::vector<std::string> FlagsOf(const std::string& usage) {
    std::vector<std::string> flags;
    std::istringstream in(usage);
    for (std::string l; std::getline(in, l);) {
        const size_t start = l.find_first_not_of(' ');
        // Skips lines that are not indented and lines that are blank. npos has to be ruled out
        // before compare, which throws when its start lies past the end of the string.
        if (start == 0 || start == std::string::npos || l.compare(start, 2, "--") != 0) continue;
        // The single space between a flag and its value name does not end the entry, the double
        // space does: "  --size WxH  text" gives "--size WxH". Without a description the rest of
        // the line is taken.
        const size_t end = l.find("  ", start);
        flags.push_back(l.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    return flags;
}

// The README's flag block: the fenced block under "## Flags".
std::string ReadmeFlagBlock() {
    // The README is looked up in the folder that holds the source assets folder.
    const auto readme = ReadBytes(fs::path(ROLLCUP_SOURCE_ASSET_DIR).parent_path() / "README.md");
    if (!readme) return "";
    // The leading newline ties the match to the start of a line, so a deeper heading such as "###
    // Flags" is not taken for it.
    const size_t section = readme->find("\n## Flags\n");
    const size_t open = readme->find("```\n", section);
    // 4 is the length of the opening fence with its newline. If that fence was not found, npos + 4
    // wraps round to 3, which is a harmless start, and the check below rejects the result.
    const size_t close = readme->find("```", open + 4);
    if (section == std::string::npos || open == std::string::npos || close == std::string::npos) return "";
    return readme->substr(open + 4, close - open - 4);
}

// The ordered type keeps the keys as they stand in the file, so writing the document back changes
// nothing but the field a test has touched and the layout.
nlohmann::ordered_json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::ordered_json::parse(in);
}

// Write JSON with the number 12345678 in it spelled as `literal`.
void WriteWithLiteral(const fs::path& file, const nlohmann::ordered_json& doc, const std::string& literal) {
    // A value such as 1e400 does not fit a double, so the document cannot hold it; a placeholder
    // is dumped and then replaced in the text. The document must contain 12345678, or replace
    // throws, and only its first occurrence is changed.
    std::string text = doc.dump(1);
    text.replace(text.find("12345678"), 8, literal);
    std::ofstream(file) << text;
}

TEST(Runner, BrokenDataExitsWithStatusTwoInTheGameAndInValidate) {
    struct Case {
        std::string what;
        // Edits the case's own copy of the data, given the folder's path.
        std::function<void(const fs::path&)> corrupt;
        std::vector<std::string> expect;  // pieces of the one error line
        // False for a fault in the input script, which the game gets through a flag and the
        // validator is not asked to report.
        bool validateSeesIt = true;
    };
    auto level2 = [](const fs::path& d) { return d / "levels/Level_02.json"; };
    const std::vector<Case> cases = {
        {"a number beyond a double in a level",
         [&](const fs::path& d) {
             auto doc = ReadJson(level2(d));
             doc["root"]["components"][0]["TargetCollectCt"] = 12345678;
             WriteWithLiteral(level2(d), doc, "1e400");
         },
         {"Level_02.json: /root/components/0/TargetCollectCt: number out of range", "Main.json"}},
        {"a duplicate key",
         [&](const fs::path& d) {
             // Edited as text because a parsed object holds a key only once. 9 is the length of
             // `"root": {`, so the new name goes in first and the level's own name becomes the
             // duplicate.
             std::string text = ReadJson(level2(d)).dump(1);
             text.insert(text.find("\"root\": {") + 9, R"("name": "Again",)");
             std::ofstream(level2(d)) << text;
         },
         {"Level_02.json: /root/name: duplicate key \"name\""}},
        {"objects nested 50,000 deep",
         [](const fs::path& d) {
             // Each step adds one opening to `open` and one "]}" to `close`. The file then writes
             // one "]}" by hand and drops one from `close`, so 50,000 openings meet 50,000
             // closings: the JSON is well formed and only its depth is wrong.
             std::string open, close;
             for (int i = 0; i < 50000; ++i) open += R"({"name": "n", "children": [)", close += "]}";
             std::ofstream(d / "templates/Marker.json")
                 << R"({"root": )" + open + "]}" + close.substr(2) + "}";
         },
         {"Marker.json: /root/children/0/children/0", "nested deeper than"}},
        {"an obstacle scaled a billion times",
         [&](const fs::path& d) {
             auto doc = ReadJson(level2(d));
             for (auto& c : doc["root"]["children"])
                 if (c.value("template", "") == "templates/Obstacle") {
                     // Only the first obstacle is changed, which keeps the expected number of
                     // errors at one.
                     c["scale"] = 1e9;
                     break;
                 }
             std::ofstream(level2(d)) << doc.dump(1);
         },
         {"Level_02.json: /root/children/", "/scale: value 1e+09 is outside -1000..1000"}},
        {"an empty level list",
         [](const fs::path& d) {
             std::string text = ReadJson(d / "scenes/Main.json").dump(1);
             const size_t at = text.find("\"LevelTemplates\": [");
             // `"LevelTemplates": [` is 19 characters long, so this erases everything between the
             // brackets and leaves an empty list. It relies on no entry containing a "]".
             text.erase(at + 19, text.find(']', at) - at - 19);
             std::ofstream(d / "scenes/Main.json") << text;
         },
         {"Main.json: /root/", "/LevelTemplates: the level list is empty"}},
        {"no level list at all",
         [](const fs::path& d) {
             auto doc = ReadJson(d / "scenes/Main.json");
             // Removes the key at any depth, so the test need not know which component holds it.
             // It is a std::function because the lambda has to call itself by name. The key goes
             // before the members are walked, so the loop does not run over an object that is
             // being changed.
             std::function<void(nlohmann::ordered_json&)> drop = [&](nlohmann::ordered_json& j) {
                 if (j.is_object()) j.erase("LevelTemplates");
                 if (j.is_structured())
                     for (auto& v : j) drop(v);
             };
             drop(doc);
             std::ofstream(d / "scenes/Main.json") << doc.dump(1);
         },
         {"Main.json: /root/", "needs \"LevelTemplates\""}},
        {"a level without a LevelManager",
         [&](const fs::path& d) {
             auto doc = ReadJson(level2(d));
             // The error is expected to name both ends: the level file itself and the entry that
             // refers to it. Level_02 is the second in the list, hence "/LevelTemplates/1".
             auto& comps = doc["root"]["components"];
             for (size_t i = 0; i < comps.size(); ++i)
                 if (comps[i]["type"] == "LevelManager") comps.erase(i);
             std::ofstream(level2(d)) << doc.dump(1);
         },
         {"Level_02.json: /root: a level's root needs a LevelManager component", "Main.json: /root/",
          "/LevelTemplates/1"}},
        {"a number beyond a double in the input script",
         [](const fs::path& d) {
             WriteWithLiteral(d / "input.json",
                              {{"events", {{{"t", 0.5}, {"pointer", "down"}, {"screen", {12345678, 1}}}}}},
                              "1e400");
         },
         {"input.json: /events/0/screen/0: number out of range"},
         false},
    };
    for (const Case& c : cases) {
        // Fresh folders for each case, so that one corruption cannot show up in the next.
        TempDir user, data;
        fs::copy(GameTestContext::BuildAssetDir(), data.Path(), fs::copy_options::recursive);
        c.corrupt(data.Path());
        // The script case is recognised by the file it wrote, and only then is --input passed.
        const bool script = fs::exists(data.Path() / "input.json");
        RunResult r = RunGame("--headless --frames 1 --data " + data.Path().string() + " --user-dir " +
                              user.Path().string() +
                              (script ? " --input " + (data.Path() / "input.json").string() : ""));
        EXPECT_EQ(r.status, 2) << c.what << "\n" << r.out;
        for (const auto& piece : c.expect)
            EXPECT_NE(r.out.find(piece), std::string::npos) << c.what << "\n" << r.out;
        if (!c.validateSeesIt) continue;
        const auto errors = leveltool::ValidateAll(data.Path());
        // One fault must give one error, not a chain of follow-ups. On failure the first and last
        // messages are printed.
        EXPECT_EQ(errors.size(), 1u) << c.what << "\n"
                                     << (errors.empty() ? "" : errors[0] + "\n" + errors.back());
        // EXPECT_EQ does not stop the test, so an empty list has to be passed over before
        // errors[0] is read.
        if (errors.empty()) continue;
        // The same pieces are looked for as in the game's output, so the two must describe the
        // fault alike.
        for (const auto& piece : c.expect)
            EXPECT_NE(errors[0].find(piece), std::string::npos) << c.what << "\n" << errors[0];
    }
}

// Every debugging key is listed in the README and in --help, as the key table says, and the
// README lists no other; no two aids share a key.
TEST(Runner, DebugKeysAreListedInReadmeAndHelp) {
    const auto readme = ReadBytes(fs::path(ROLLCUP_SOURCE_ASSET_DIR).parent_path() / "README.md");
    ASSERT_TRUE(readme);
    const std::string help = HelpText();
    std::set<Key> keys;
    for (const DebugKey& k : kDebugKeys) {
        // The README line has to match the table exactly, down to the newline, so extra words
        // after the description fail too.
        const std::string line = std::string("- `") + k.name + "` " + k.does + "\n";
        EXPECT_NE(readme->find(line), std::string::npos) << "README lacks: " << line;
        EXPECT_NE(help.find(std::string(k.name) + " " + k.does), std::string::npos) << k.name;
        // insert reports false when the key is already in the set, which means that an earlier
        // entry uses it.
        EXPECT_TRUE(keys.insert(k.key).second) << k.name << " is taken twice";
        // Looks the entry up the other way, from action to key; two entries with one action but
        // different keys would fail here.
        EXPECT_EQ(DebugKeyFor(k.action), k.key) << k.name;
    }
    const size_t section = readme->find("### Debugging keys\n");
    ASSERT_NE(section, std::string::npos);
    std::istringstream lines(readme->substr(section));
    std::string line;
    size_t listed = 0;
    // The heading starts with "#" itself, so it must be consumed first or the loop below would
    // stop at once.
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line) && !line.starts_with("#"))
        if (line.starts_with("- `")) ++listed;
    // Every table entry was looked up in the README above; the equal count here rules out further
    // ones in this section.
    EXPECT_EQ(listed, std::size(kDebugKeys)) << "the README's key list and the key table differ";
}

TEST(Runner, DebugGuidesFlagSwitchesTheDebugLinesOn) {
    // The run without the flag shows that the lines are off by default, so the flag is what turns
    // them on.
    for (bool on : {false, true}) {
        TempDir user;
        auto cl = ParseCommandLine(on ? std::vector<std::string>{"--headless", "--debug-guides"}
                                      : std::vector<std::string>{"--headless"});
        ASSERT_TRUE(cl) << cl.error();
        // The folders are filled in after parsing, so the parsed list differs between the two runs
        // only in the flag under test.
        cl->dataDir = GameTestContext::BuildAssetDir().string();
        cl->userDir = user.Path().string();
        // Set up in this process and not through RunGame, so that the engine's state can be asked
        // directly.
        GameRunner runner(*cl);
        ASSERT_TRUE(runner.Setup());
        EXPECT_EQ(runner.GetEngine().Debug().Enabled(), on);
    }
}

TEST(Runner, HelpAndReadmeListTheSameFlagsAndTheParserTakesEach) {
    RunResult r = RunGame("--help");
    ASSERT_EQ(r.status, 0);
    const auto help = FlagsOf(r.out);
    const auto readme = FlagsOf(ReadmeFlagBlock());
    // Keeps two empty lists, for instance after a change of layout, from passing as equal.
    ASSERT_GE(help.size(), 10u) << r.out;
    // The vectors are compared element by element, so order and value names must agree as well.
    EXPECT_EQ(help, readme) << "the README's flag block and --help differ";

    // One usable value for each value name in the help; a flag that brings in a new name needs an
    // entry here, or the lookup below fails.
    const std::map<std::string, std::string> samples = {
        {"WxH", "100x200"}, {"DIR", "."}, {"S", "1"}, {"N", "1"}, {"FILE", "f"}, {"FILE.png", "f.png"}};
    for (const std::string& usage : help) {
        const size_t space = usage.find(' ');
        const std::string flag = usage.substr(0, space);
        // No space in the entry means that the flag takes no value, so it must be accepted alone.
        if (space == std::string::npos) {
            auto parsed = ParseCommandLine({flag});
            EXPECT_TRUE(parsed) << flag << ": " << parsed.error();
            continue;
        }
        const auto sample = samples.find(usage.substr(space + 1));
        ASSERT_NE(sample, samples.end()) << "no sample value for " << usage;
        auto withValue = ParseCommandLine({flag, sample->second});
        EXPECT_EQ(withValue.error().find("unknown flag"), std::string::npos)
            << usage << ": " << withValue.error();
        // A flag listed with a value must be refused when the value is left out.
        EXPECT_FALSE(ParseCommandLine({flag})) << flag << " is listed with a value but takes none";
    }
}

}  // namespace
}  // namespace rc::test
