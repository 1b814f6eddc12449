// Start-up: the game binary launched from nothing until its first frame is done, headless and drawing
// offscreen (SDL's offscreen driver, software GL). Each launch runs one frame of level 1 (`--frames 1`,
// a one-off `--level 0` run that saves nothing) and writes its report to a pipe; the time is taken when
// the report's first byte arrives, so it holds the process's loading, the set-up, the first frame and
// the report, but not the teardown. Medians over the launches.
// Ends with: startup first_frame_ms=X headless_first_frame_ms=Y
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double g_ms[2] = {0.0, 0.0};

// One launch; the time to the report's first byte in milliseconds, negative when it failed.
double Launch(bool headless, const fs::path& user) {
    std::vector<std::string> args = {ROLLCUP_BENCH_GAME, "--frames",    "1",        "--level", "0",
                                     "--user-dir",       user.string(), "--report", "-"};
    if (headless) args.push_back("--headless");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("SDL_VIDEODRIVER=", 0) != 0) env.emplace_back(*e);
    env.emplace_back("SDL_VIDEODRIVER=offscreen");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) return -1.0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto t0 = Clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    double ms = -1.0;
    char c = 0;
    if (spawned == 0 && read(out[0], &c, 1) == 1)
        ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    char buf[4096];
    while (read(out[0], buf, sizeof buf) > 0) {
    }
    close(out[0]);
    int status = 0;
    if (spawned == 0) waitpid(pid, &status, 0);
    return spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1.0;
}

void BM_FirstFrame(benchmark::State& state) {
    const bool headless = state.range(0) != 0;
    const fs::path user = fs::temp_directory_path() / ("rollcup-bench-startup-" + std::to_string(getpid()));
    std::vector<double> times;
    for (auto _ : state) {
        fs::remove_all(user);
        const double ms = Launch(headless, user);
        if (ms < 0.0) {
            state.SkipWithError("the game did not start");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    fs::remove_all(user);
    if (times.empty()) return;
    std::nth_element(times.begin(), times.begin() + std::ptrdiff_t(times.size() / 2), times.end());
    g_ms[headless ? 1 : 0] = times[times.size() / 2];
    state.counters["median_ms"] = g_ms[headless ? 1 : 0];
}
BENCHMARK(BM_FirstFrame)
    ->ArgName("headless")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("startup first_frame_ms=%.1f headless_first_frame_ms=%.1f\n", g_ms[0], g_ms[1]);
    return 0;
}
