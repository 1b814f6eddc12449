// rollcup_leveltool: checks and edits the game's data files.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/leveltool/ContactSheet.h"
#include "tools/leveltool/LevelTool.h"
#include "tools/leveltool/LevelTrial.h"
#include "tools/leveltool/LevelVerify.h"

namespace {
// Called with stdout when help was asked for and with stderr when the command line was wrong, so
// an error does not mix with regular output.
void Usage(std::FILE* to = stdout) {
    std::fputs(
        "Usage: rollcup_leveltool [--data DIR] COMMAND\n"
        "  validate                 load every scene, template and level; list the errors\n"
        "  types                    list the component types with their fields and operations\n"
        "  setup ID [--op NAME]...  run the edit-time set-ups of a template and rewrite its file\n"
        "                           (OnValidate of every component, then SetUpAttachable or the named "
        "operations;\n"
        "                           --op SpawnNewRopeHintDrawer adds an empty hint line to a level)\n"
        "  verify [LEVEL...] [--full] [--jobs N]\n"
        "                           play each level (index or name; default all): its solution over\n"
        "                           seeds 1-8 and strokes moved by 0.1, a lone tap, a straight stroke\n"
        "                           from the spawner to the cup and a sweep of straight strokes aimed\n"
        "                           at the cup (84; a rope level: its lines drawn straight, 25) that\n"
        "                           gives the difficulty estimate (--full: 780 strokes across the\n"
        "                           playfield, 81 in a rope level); exit status 1 when a check fails\n"
        "  play LEVEL FILE [--seeds N] [--jobs N]\n"
        "                           play candidate solutions from FILE ({\"candidates\": [[stroke, ...],\n"
        "                           ...]}, a stroke a list of [x, y] world points) over seeds 1-N\n"
        "                           (default 1) and print per candidate the wins and the balls cupped\n"
        "  thumbnail LEVEL OUT.png  the level's first frame, rendered offscreen\n"
        "  sheet OUT.png [--jobs N] every level's first frame on one contact sheet with its name,\n"
        "                           target and difficulty estimate\n",
        to);
}
}  // namespace

// Takes out the options valid for every command, then tries the commands one by one; each branch
// returns. Status 0 means done and 2 means the command could not be carried out or the data is
// invalid. Status 1 comes only from verify, when the levels were played and a check failed.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string data = ROLLCUP_DEFAULT_ASSET_DIR;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        // Accepted before or after the command, and the last one wins. Without a value it falls
        // through to rest and is left for the command to deal with.
        if (args[i] == "--data" && i + 1 < args.size())
            data = args[++i];
        else if (args[i] == "--help" || args[i] == "-h") {
            // Help ends the program at once, even when a complete command is also given.
            Usage();
            return 0;
        } else
            rest.push_back(args[i]);
    }
    if (rest.empty()) {
        Usage(stderr);
        return 2;
    }
    // Errors go to stderr one per line, and the success line is printed only when there are none.
    if (rest[0] == "validate") {
        auto errors = rc::leveltool::ValidateAll(data);
        for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        if (errors.empty()) std::printf("all data in %s is valid\n", data.c_str());
        return errors.empty() ? 0 : 2;
    }
    if (rest[0] == "types") {
        std::fputs(rc::leveltool::DescribeTypes().c_str(), stdout);
        return 0;
    }
    // rfind with position 0 tests for a prefix. It catches "setup --op NAME", where the option
    // would otherwise be taken as the template's id.
    if (rest[0] == "setup" && (rest.size() < 2 || rest[1].rfind("--", 0) == 0)) {
        std::fputs("rollcup_leveltool: setup needs the id of the template to set up (e.g. levels/Level_05)\n",
                   stderr);
        Usage(stderr);
        return 2;
    }
    if (rest[0] == "setup") {
        // Operations are kept in the order they were given and passed on as one list.
        std::vector<std::string> ops;
        for (size_t i = 2; i < rest.size(); ++i) {
            if (rest[i] == "--op" && i + 1 < rest.size())
                ops.push_back(rest[++i]);
            else {
                std::fprintf(stderr, "rollcup_leveltool: unknown argument \"%s\" (see --help)\n",
                             rest[i].c_str());
                return 2;
            }
        }
        // The default applies only when no --op is given; naming an operation replaces
        // SetUpAttachable and does not add to it.
        if (ops.empty()) ops.push_back("SetUpAttachable");
        if (rc::Status set = rc::leveltool::RunSetup(data, rest[1], ops); !set) {
            std::fprintf(stderr, "rollcup_leveltool: %s\n", set.error().c_str());
            return 2;
        }
        std::printf("rewrote %s\n", rest[1].c_str());
        return 0;
    }
    // Both commands take --jobs and plain arguments, so they share one parsing loop and part ways
    // after it.
    if (rest[0] == "verify" || rest[0] == "sheet") {
        rc::leveltool::VerifyOptions o;
        o.dataDir = data;
        std::vector<std::string> positional;
        for (size_t i = 1; i < rest.size(); ++i) {
            // For sheet the condition fails, so --full ends up in the unknown-argument branch
            // below.
            if (rest[i] == "--full" && rest[0] == "verify")
                o.fullSweep = true;
            else if (rest[i] == "--jobs" && i + 1 < rest.size())
                o.jobs = std::atoi(rest[++i].c_str());
            else if (rest[i].rfind("--", 0) == 0) {
                std::fprintf(stderr, "rollcup_leveltool: unknown argument \"%s\" (see --help)\n",
                             rest[i].c_str());
                return 2;
            } else
                positional.push_back(rest[i]);
        }
        if (rest[0] == "sheet") {
            if (positional.size() != 1) {
                std::fputs("rollcup_leveltool: sheet needs the PNG file to write\n", stderr);
                return 2;
            }
            std::string err = rc::leveltool::WriteContactSheet(data, positional[0], o.jobs);
            if (!err.empty()) {
                std::fprintf(stderr, "rollcup_leveltool: %s\n", err.c_str());
                return 2;
            }
            std::printf("wrote %s\n", positional[0].c_str());
            return 0;
        }
        // An empty list stands for every level.
        o.levels = positional;
        std::string err;
        auto verdicts = rc::leveltool::VerifyLevels(o, err);
        // Reached when a level is unknown or cannot be loaded. That is status 2, to keep it apart
        // from the 1 that PrintVerdicts returns for a failed check.
        if (!err.empty()) {
            std::fprintf(stderr, "rollcup_leveltool: %s\n", err.c_str());
            return 2;
        }
        return rc::leveltool::PrintVerdicts(verdicts, stdout);
    }
    if (rest[0] == "play") {
        if (rest.size() < 3) {
            std::fputs("rollcup_leveltool: play needs a level and a file of candidate strokes\n", stderr);
            return 2;
        }
        // Zero jobs leaves the choice of process count to PlayCandidates.
        int seeds = 1, jobs = 0;
        for (size_t i = 3; i < rest.size(); ++i) {
            // At least one seed is played, so "--seeds 0" and "--seeds abc" both mean 1. The
            // result rows are then never empty.
            if (rest[i] == "--seeds" && i + 1 < rest.size())
                seeds = std::max(1, std::atoi(rest[++i].c_str()));
            else if (rest[i] == "--jobs" && i + 1 < rest.size())
                jobs = std::atoi(rest[++i].c_str());
            else {
                std::fprintf(stderr, "rollcup_leveltool: unknown argument \"%s\" (see --help)\n",
                             rest[i].c_str());
                return 2;
            }
        }
        std::string err;
        // One argument goes in, so without an error exactly one level comes out; levels.front() is
        // used only after err has been checked.
        auto levels = rc::leveltool::ResolveLevels(data, {rest[1]}, err);
        std::vector<std::vector<std::vector<glm::vec3>>> candidates;
        // The file is read only once the level is known, so the first error is the one reported.
        if (err.empty()) {
            try {
                std::ifstream in(rest[2]);
                // Thrown so that a missing file, broken JSON and badly shaped points all reach the
                // catch below and get the file name in front.
                if (!in) throw std::runtime_error("cannot read the file");
                const auto doc = nlohmann::json::parse(in);
                // Candidates hold strokes and strokes hold points: [[[0, 2], [1, 1]]] is one
                // candidate with one stroke of two points. The z is set to 0, and numbers after
                // the first two in a point are ignored.
                for (const auto& c : doc.at("candidates")) {
                    std::vector<std::vector<glm::vec3>> strokes;
                    for (const auto& s : c) {
                        std::vector<glm::vec3> pts;
                        for (const auto& p : s)
                            pts.emplace_back(p.at(0).get<float>(), p.at(1).get<float>(), 0.0f);
                        strokes.push_back(std::move(pts));
                    }
                    candidates.push_back(std::move(strokes));
                }
            } catch (const std::exception& e) {
                err = rest[2] + ": " + e.what();
            }
        }
        if (!err.empty()) {
            std::fprintf(stderr, "rollcup_leveltool: %s\n", err.c_str());
            return 2;
        }
        // Counts up from 1, so "--seeds 3" plays seeds 1, 2 and 3, and a larger number repeats the
        // same ones first.
        std::vector<uint64_t> seedList;
        for (int s = 1; s <= seeds; ++s) seedList.push_back(static_cast<uint64_t>(s));
        const auto results = rc::leveltool::PlayCandidates(data, levels.front(), candidates, seedList, jobs);
        for (size_t c = 0; c < results.size(); ++c) {
            // Larger than a real margin, so the first result replaces it.
            int wins = 0, worst = 1 << 30;
            std::string cupped;
            for (const auto& r : results[c]) {
                wins += r.won ? 1 : 0;
                worst = std::min(worst, r.Margin());
                // Cup counts are listed in seed order with spaces between. For a round that was
                // stopped early, this is the count at the moment it was given up.
                cupped += (cupped.empty() ? "" : " ") + std::to_string(r.collected);
            }
            // Candidates are numbered from 0 in file order. Losing does not change the exit
            // status: this command only reports.
            std::printf("candidate %zu: won %d of %zu, worst margin %d, cupped %s\n", c, wins,
                        results[c].size(), worst, cupped.c_str());
        }
        return 0;
    }
    if (rest[0] == "thumbnail") {
        // Exactly the level and the file; this command has no options of its own.
        if (rest.size() != 3) {
            std::fputs("rollcup_leveltool: thumbnail needs a level and the PNG file to write\n", stderr);
            return 2;
        }
        std::string err;
        auto levels = rc::leveltool::ResolveLevels(data, {rest[1]}, err);
        // Runs only when the level was resolved. An empty string from WriteThumbnail means
        // success, so one check covers both steps.
        if (err.empty()) err = rc::leveltool::WriteThumbnail(data, levels.front(), rest[2]);
        if (!err.empty()) {
            std::fprintf(stderr, "rollcup_leveltool: %s\n", err.c_str());
            return 2;
        }
        std::printf("wrote %s\n", rest[2].c_str());
        return 0;
    }
    // Reached only when none of the commands above matched, since each of their branches returns.
    std::fprintf(stderr, "rollcup_leveltool: unknown command \"%s\" (see --help)\n", rest[0].c_str());
    return 2;
}
