/*
 * Turns the argument list into a CommandLine and provides the help text. ParseCommandLine walks
 * the arguments once, starting from the struct's defaults, and returns at the first bad flag or
 * value. Numbers go through two strict helpers that accept a string only if it is a number to its
 * very end. Rules that involve two flags are checked after the walk, so the order in which flags
 * are given does not matter to them.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/input/DebugKeys.h"

namespace rc {

// The defaults quoted in this text are written by hand, while those in force are the initialisers
// in CommandLine, so a change to one needs the other. The line of keys is built from
// DebugKeysText.
std::string HelpText() {
    return R"(Usage: rollcup [options]

rollcup: draw one stroke, it becomes a rod; roll the balls into the cup.

Options:
  --help                 show this help and exit
  --version              print the version and exit
  --headless             run without window or sound, at a fixed frame step, as fast as possible
  --windowed             play in a window (the default)
  --fullscreen           play fullscreen
  --size WxH             window size in pixels (default 540x960)
  --data DIR             asset folder (default: the build's assets next to the program)
  --user-dir DIR         folder for saved state (default: the platform's preference folder)
  --verbose              log debug lines too
  --dt S                 headless frame step in seconds (default 1/60)
  --seed N               seed of the random numbers (default 1)
  --frames N             stop after N frames
  --seconds S            stop after S seconds (unscaled; frames times dt when headless)
  --report FILE          write the JSON run report to FILE ("-" or absent with --headless: stdout)
  --level N              play level index N in a one-off run: nothing is saved (progress,
                         settings, analytics); the next plain start is where it was
  --input FILE           feed scripted input from a JSON file: {"events": [...]}
  --play-solution        draw the current level's first ready hint line as the player's stroke
                         (a rope level: every ready line in order, then press Go)
  --until-won            stop in the frame the game reaches LevelComplete
  --debug-guides         draw the debug guides of the level's guide and normals components
  --screenshot FILE.png  write a screenshot (with --screenshot-at; repeatable)
  --screenshot-at S      game time of the matching --screenshot (default: the end of the run)

)" + std::string("Keys: ") +
           DebugKeysText() + ".\n";
}

namespace {
// Accepts "0.5" but not "0.5s", because end must reach the terminator. errno is cleared first
// since strtod sets it on a range error but does not reset it on success. The isfinite test is
// needed because strtod also reads "inf" and "nan". out may be written even when the result is
// false.
bool ParseDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(s.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(out);
}
// Base 10 is fixed, so "010" is ten and "0x10" is refused at the x. A value too large for long
// long sets errno and fails.
bool ParseLong(const std::string& s, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}
}  // namespace

// A flag given twice keeps its last value, except the screenshot flags, which add to their lists.
// --help does not end the walk, so a bad flag after it still fails.
Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    auto fail = [](const std::string& msg) { return Fail(msg + " (see rollcup --help)"); };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i on to the value, so the loop does not read it again as a flag. The next argument
        // is taken whatever it looks like, which lets "--seed -5" reach the range check and its
        // own message.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h")
            cl.help = true;
        else if (a == "--version")
            cl.version = true;
        else if (a == "--headless")
            cl.headless = true;
        else if (a == "--windowed")
            cl.windowed = true;
        else if (a == "--fullscreen")
            cl.fullscreen = true;
        else if (a == "--verbose")
            cl.verbose = true;
        else if (a == "--play-solution")
            cl.playSolution = true;
        else if (a == "--until-won")
            cl.untilWon = true;
        else if (a == "--debug-guides")
            cl.debugGuides = true;
        else if (a == "--size") {
            if (!value(v)) return fail("--size needs WxH");
            // "540x960" splits at index 3 into "540" and "960". "540x960x2" fails because the
            // second part, "960x2", is not a whole number. The test for a missing x must stay
            // first, as the substr calls rely on x being a real position.
            auto x = v.find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !ParseLong(v.substr(0, x), w) || !ParseLong(v.substr(x + 1), h) ||
                w < 64 || h < 64 || w > 16384 || h > 16384)
                return fail("--size expects WxH with each between 64 and 16384, got \"" + v + "\"");
            cl.width = static_cast<int>(w);
            cl.height = static_cast<int>(h);
        } else if (a == "--data") {
            if (!value(cl.dataDir) || cl.dataDir.empty()) return fail("--data needs a folder");
        } else if (a == "--user-dir") {
            if (!value(cl.userDir) || cl.userDir.empty()) return fail("--user-dir needs a folder");
        } else if (a == "--dt") {
            double d;
            // The order of the tests matters here and in the numeric flags below: d has no value
            // until ParseDouble has run, and || stops before reading it if that fails. Zero is
            // refused because time would not advance.
            if (!value(v) || !ParseDouble(v, d) || d <= 0.0 || d > 1.0)
                return fail("--dt expects seconds in (0, 1]");
            cl.dt = static_cast<float>(d);
        } else if (a == "--seed") {
            long long s;
            if (!value(v) || !ParseLong(v, s) || s < 0) return fail("--seed expects a non-negative integer");
            cl.seed = static_cast<unsigned long long>(s);
        } else if (a == "--frames") {
            long long n;
            if (!value(v) || !ParseLong(v, n) || n < 0)
                return fail("--frames expects a non-negative integer");
            cl.frames = n;
        } else if (a == "--seconds") {
            double s;
            if (!value(v) || !ParseDouble(v, s) || s < 0.0)
                return fail("--seconds expects a non-negative number");
            cl.seconds = s;
        } else if (a == "--report") {
            if (!value(cl.reportFile) || cl.reportFile.empty()) return fail("--report needs a file");
        } else if (a == "--level") {
            long long n;
            // The upper bound keeps the cast to int below from overflowing.
            if (!value(v) || !ParseLong(v, n) || n < 0 || n > 1000000000)
                return fail("--level expects a level index >= 0");
            cl.level = static_cast<int>(n);
        } else if (a == "--input") {
            if (!value(cl.inputFile) || cl.inputFile.empty()) return fail("--input needs a file");
        } else if (a == "--screenshot") {
            if (!value(v) || v.empty()) return fail("--screenshot needs a file");
            // Files and times are separate lists matched by position. With two files and one time,
            // the first file gets the time and the second waits for the end of the run.
            cl.screenshots.push_back(v);
        } else if (a == "--screenshot-at") {
            double s;
            if (!value(v) || !ParseDouble(v, s) || s < 0.0)
                return fail("--screenshot-at expects seconds >= 0");
            cl.screenshotAt.push_back(s);
        } else {
            return fail("unknown flag \"" + a + "\"");
        }
    }
    // Checked after the loop because a time may come before its file on the command line.
    if (cl.screenshotAt.size() > cl.screenshots.size())
        return fail("--screenshot-at given more often than --screenshot");
    if (cl.fullscreen && cl.headless) return fail("--fullscreen and --headless cannot be combined");
    return cl;
}

}  // namespace rc
