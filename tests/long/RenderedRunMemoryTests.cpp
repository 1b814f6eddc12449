// A run that renders without a screen (headless for its screenshots, or the offscreen driver asked
// for by name) must not grow with its length: the driver has no display to wait for, so nothing
// but the game's own limit on frames in flight keeps it from queueing every frame.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/GameTestContext.h"

extern char** environ;

namespace rc::test {
namespace {

struct RunResult {
    int status = -1;
    double maxRssMiB = 0.0;
};

// Run the game with these arguments and extra environment entries; its exit status and peak memory.
RunResult RunGame(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    const std::string bin = std::string(ROLLCUP_BINARY_DIR) + "/app/rollcup";
    std::vector<std::string> argStore = {bin};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = env;
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);  // earlier entries win
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    RunResult r;
    pid_t pid = 0;
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const int err = posix_spawn(&pid, bin.c_str(), &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (err != 0) return r;
    int st = 0;
    rusage ru{};
    if (wait4(pid, &st, 0, &ru) != pid) return r;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.maxRssMiB = static_cast<double>(ru.ru_maxrss) / 1024.0;  // kilobytes on Linux
    return r;
}

TEST(RenderedRun, PeakMemoryStaysFlatFrom300To1500Frames) {
    TempDir user;
    const std::vector<std::string> common = {"--user-dir", user.Path().string(), "--report",
                                             (user.Path() / "r.json").string()};
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> env;
    } cases[] = {
        {"headless with a screenshot", {"--headless", "--screenshot", (user.Path() / "s.png").string()}, {}},
        {"windowed on the offscreen driver", {}, {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult runs[2];
        const int frames[2] = {300, 1500};
        for (int i = 0; i < 2; ++i) {
            std::vector<std::string> args = c.args;
            args.insert(args.end(), common.begin(), common.end());
            args.insert(args.end(), {"--frames", std::to_string(frames[i])});
            runs[i] = RunGame(args, c.env);
        }
        if (runs[0].status == 2) GTEST_SKIP() << "no offscreen GL context";
        ASSERT_EQ(runs[0].status, 0);
        ASSERT_EQ(runs[1].status, 0);
        RecordProperty(std::string(c.name) + ": peak MiB at 300 / 1500 frames",
                       std::to_string(static_cast<int>(runs[0].maxRssMiB)) + " / " +
                           std::to_string(static_cast<int>(runs[1].maxRssMiB)));
        // Unthrottled, the queue grew by up to a megabyte a frame: over a gigabyte in 1,200 frames.
        EXPECT_LT(runs[1].maxRssMiB - runs[0].maxRssMiB, 48.0)
            << "peak " << runs[0].maxRssMiB << " MiB in 300 frames, " << runs[1].maxRssMiB << " MiB in 1500";
    }
}

}  // namespace
}  // namespace rc::test
