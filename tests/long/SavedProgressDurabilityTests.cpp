// The game is killed at random moments while it wins level after level; whatever the moment,
// the saved progress and the analytics file stay sound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/analytics/AnalyticsQueue.h"
#include "platform/core/BackgroundWriter.h"
#include "platform/prefs/PrefStore.h"
#include "support/GameTestContext.h"

extern char** environ;

namespace rc::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Start the game with its output thrown away.
pid_t SpawnGame(const std::vector<std::string>& args) {
    std::vector<std::string> all = {std::string(ROLLCUP_BINARY_DIR) + "/app/rollcup"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// What the user folder holds after a run.
struct Saved {
    int cleared = 0;  // pp_levels_cleared, 0 when absent
    std::vector<nlohmann::json> events;
};

// Read the folder as a later launch would, failing the test on anything unsound.
Saved Inspect(const fs::path& dir) {
    Saved s;
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos) << e.path();
    if (fs::exists(dir / "prefs.json")) {
        const auto doc = nlohmann::json::parse(ReadAll(dir / "prefs.json"), nullptr, false);
        EXPECT_TRUE(doc.is_object() && doc.value("version", 0) == 1 && doc.contains("ints"))
            << ReadAll(dir / "prefs.json");
        if (doc.is_object() && doc.contains("ints")) s.cleared = doc["ints"].value("pp_levels_cleared", 0);
    }
    const std::string text = ReadAll(dir / "analytics" / "events.jsonl");
    std::istringstream lines(text);
    std::set<std::string> ids;
    size_t start = 0;
    for (std::string line; std::getline(lines, line); start += line.size() + 1) {
        const auto e = nlohmann::json::parse(line, nullptr, false);
        const bool lastAndCut = start + line.size() == text.size();  // no newline after it
        if (e.is_discarded() || !e.is_object()) {
            EXPECT_TRUE(lastAndCut) << "broken line in the middle: " << line;
            continue;
        }
        EXPECT_TRUE(ids.insert(e.value("event_id", "")).second) << "repeated event: " << line;
        s.events.push_back(e);
    }
    return s;
}

// pp_levels_cleared in the file as it is now, 0 when absent or unreadable.
int StoredLevel(const fs::path& dir) {
    const auto doc = nlohmann::json::parse(ReadAll(dir / "prefs.json"), nullptr, false);
    if (!doc.is_object() || !doc.contains("ints") || !doc["ints"].is_object()) return 0;
    return doc["ints"].value("pp_levels_cleared", 0);
}

// Spin until the predicate holds or the time is up.
template <class Pred>
void WaitUntil(Pred pred, double seconds) {
    const auto end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (!pred() && Clock::now() < end) {
    }
}

uint64_t Seed() {
    const char* env = std::getenv("ROLLCUP_DURABILITY_SEED");
    return env ? std::strtoull(env, nullptr, 10) : 20240501u;
}

TEST(SavedProgressDurability, KilledAtRandomMomentsWhileWinningNothingIsLostOrBroken) {
    const uint64_t seed = Seed();
    SCOPED_TRACE("ROLLCUP_DURABILITY_SEED=" + std::to_string(seed));
    std::mt19937_64 rng(seed);
    TempDir tmp;
    const fs::path user = tmp.Path() / "user";
    const fs::path report = tmp.Path() / "report.json";
    const fs::path events = user / "analytics" / "events.jsonl";
    const std::vector<std::string> args = {"--headless",  "--play-solution", "--until-won",  "--user-dir",
                                           user.string(), "--report",        report.string()};
    constexpr int kKills = 50;
    // A safety net only: on a loaded or small machine the kills take longer, but still come.
    const auto deadline = Clock::now() + std::chrono::seconds(300);

    int kills = 0, wins = 0, killsAfterWin = 0;
    double runSeconds = 0.0;  // the quickest whole run so far; the first one is never killed
    Saved before;
    for (int run = 0; (kills < kKills || wins < 3) && run < 400 && Clock::now() < deadline; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        fs::remove(report);
        const auto started = Clock::now();
        const pid_t pid = SpawnGame(args);
        ASSERT_GT(pid, 0);
        // Some runs go to the end. A third of the kills land anywhere in the run; the others as
        // soon as the win shows, either in the analytics file or in the saved progress, to hit
        // the moments around the save.
        if (run > 0 && rng() % 6 != 0) {
            const auto lines = [&] {
                const std::string t = ReadAll(events);
                return static_cast<size_t>(std::count(t.begin(), t.end(), '\n'));
            };
            const size_t linesBefore = lines();
            switch (rng() % 3) {
                case 0: {
                    std::uniform_real_distribution<double> at(0.0, runSeconds);
                    std::this_thread::sleep_for(std::chrono::duration<double>(at(rng)));
                    break;
                }
                case 1:
                    WaitUntil([&] { return lines() >= linesBefore + 2; }, 2 * runSeconds);
                    break;
                default:
                    WaitUntil([&] { return StoredLevel(user) > before.cleared; }, 2 * runSeconds);
                    break;
            }
            kill(pid, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const double took = std::chrono::duration<double>(Clock::now() - started).count();
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "status " << status;

        const Saved after = Inspect(user);
        EXPECT_GE(after.cleared, before.cleared) << "progress went backwards";
        EXPECT_LE(after.cleared, before.cleared + 1);
        // A win that reached the analytics file is on disk too.
        char level[32];
        std::snprintf(level, sizeof level, "Level_%04d", before.cleared + 1);
        for (size_t i = before.events.size(); i < after.events.size(); ++i) {
            const auto& e = after.events[i];
            if (e["event"] != "game_finished" || e["level"] != level) continue;
            // A lost round also finishes the game; only a win must be stored.
            ASSERT_EQ(e.value("won", false), true) << level << " was lost: its solution no longer wins";
            EXPECT_EQ(after.cleared, before.cleared + 1) << "a reported win was not stored";
        }
        if (killed) {
            ++kills;
            killsAfterWin += after.cleared > before.cleared;
        } else {
            const auto rep = nlohmann::json::parse(ReadAll(report), nullptr, false);
            ASSERT_TRUE(rep.is_object());
            ASSERT_EQ(rep["gameState"], "LevelComplete") << "a whole run wins its level";
            EXPECT_EQ(rep["levelIndex"], before.cleared);
            EXPECT_EQ(after.cleared, before.cleared + 1) << "a finished run stored its win";
            runSeconds = run == 0 ? took : std::min(runSeconds, took);
            ++wins;
        }
        if (testing::Test::HasFailure()) break;
        before = after;
    }
    EXPECT_GE(kills, kKills);
    EXPECT_GE(wins, 3);
    RecordProperty("kills", kills);
    RecordProperty("wins", wins);
    std::printf(
        "durability: %d kills (%d after the win was stored), %d whole runs, level index %d, run %.3f s\n",
        kills, killsAfterWin, wins, before.cleared, runSeconds);
}

// What a saving process tells its killer: when each value was set and each event sent (steady
// clock nanoseconds, shared by both processes), kept in memory that outlives the kill.
struct SaveLog {
    static constexpr int kMax = 4096;
    std::atomic<int64_t> valueSetAt[kMax];
    std::atomic<int64_t> eventSentAt[kMax];
    std::atomic<int> values, events;
};

int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// A frame loop that saves a value each frame and sends an event every fifth, through the
// background writer, until it is killed; the times go to the log once the calls are back.
[[noreturn]] void SaveUntilKilled(const fs::path& dir, SaveLog& log) {
    auto writer = std::make_shared<BackgroundWriter>(SaveMode::Background);
    PrefStore prefs = PrefStore::Open(QuietLog(), dir, writer);
    AnalyticsQueue events = AnalyticsQueue::Open(QuietLog(), dir, "v", std::nullopt, writer);
    for (int i = 1; i < SaveLog::kMax; ++i) {
        prefs.SetInt("counter", i);
        log.valueSetAt[i].store(SteadyNs());
        log.values.store(i);
        if (i % 5 == 0) {
            events.Send("tick", {{"i", i}});
            const int n = log.events.load() + 1;
            log.eventSentAt[n].store(SteadyNs());
            log.events.store(n);
        }
        prefs.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::_Exit(0);
}

TEST(SavedProgressDurability, WriterKilledAtAnyMomentLosesNothingOlderThanAFifthOfASecond) {
    constexpr int64_t kAllowedNs = 200'000'000;
    const uint64_t seed = Seed();
    SCOPED_TRACE("ROLLCUP_DURABILITY_SEED=" + std::to_string(seed));
    std::mt19937_64 rng(seed);
    void* shared = mmap(nullptr, sizeof(SaveLog), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* log = new (shared) SaveLog();
    constexpr int kKills = 20;
    int checked = 0;
    for (int run = 0; run < kKills; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        TempDir tmp;
        log->values = 0;
        log->events = 0;
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) SaveUntilKilled(tmp.Path(), *log);
        std::uniform_int_distribution<int> ms(250, 900);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms(rng)));
        const int64_t killedAt = SteadyNs();
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;

        // Everything set or sent more than the allowance before the kill is on disk.
        int dueValue = 0, dueEvents = 0;
        for (int i = 1; i <= log->values; ++i)
            if (log->valueSetAt[i] + kAllowedNs < killedAt) dueValue = i;
        for (int i = 1; i <= log->events; ++i)
            if (log->eventSentAt[i] + kAllowedNs < killedAt) dueEvents = i;
        const std::string text = ReadAll(tmp.Path() / "prefs.json");
        const auto doc = nlohmann::json::parse(text, nullptr, false);
        ASSERT_TRUE(doc.is_object() && doc.contains("ints")) << text;
        const int stored = doc["ints"].value("counter", 0);
        EXPECT_GE(stored, dueValue) << "a value set long before the kill was lost";
        EXPECT_LE(stored, log->values.load() + 1);
        const auto events = AnalyticsQueue::ReadFile(QuietLog(), tmp.Path() / "analytics" / "events.jsonl");
        EXPECT_GE(static_cast<int>(events.size()), dueEvents)
            << "an event sent long before the kill was lost";
        checked += dueValue > 0;
        if (testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(checked, kKills) << "every run lived long enough to have values due";
    munmap(shared, sizeof(SaveLog));
}

}  // namespace
}  // namespace rc::test
