/*
 * Checks that levels can be won by their solution but not by trivial play, and estimates their
 * difficulty. Levels are resolved to indices, their layouts are read in child processes, a flat
 * list of jobs is built for all levels together, and the jobs are played in children too. Judge
 * then folds the results into one verdict per level, matching them to the jobs purely by position.
 * That order must therefore survive each step between building the list and judging it. An error
 * at the resolving or layout stage ends the whole run with an empty list, while an error in a
 * single trial becomes a failure of its level.
 */
#include "tools/leveltool/LevelVerify.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

#include <glm/geometric.hpp>

#include "tools/leveltool/ChildPool.h"

namespace rc::leveltool {

namespace {

/// The least number of balls over the target a level's solution must give at the stroke as drawn.
constexpr int kNominalMargin = 3;
/// How far the solution strokes are moved to test that a level is not won by a hair.
constexpr float kOffset = 0.1f;

// to_string already writes the minus sign, so only the plus is added: 3 gives "+3", 0 gives "+0"
// and -2 gives "-2".
std::string Signed(int v) {
    return (v >= 0 ? "+" : "") + std::to_string(v);
}

// One trial to play together with what its result means. RunJobs passes on only the spec; the
// other fields stay in this process for sorting the results.
struct Job {
    TrialSpec spec;
    enum class Kind { Solution, Tap, Direct, Straight, GoAlone } kind;
    // A slot in the caller's list, not the game's level index, which is in spec.level. When
    // verifying levels 7 and 9, level 9 has slot 1.
    size_t level = 0;
    // True for the solution played without an offset; those trials feed nominalMargin.
    bool nominal = false;
    std::string label;
};

// All or nothing: one level that cannot be loaded clears the list and names that level in error.
// On success entry i belongs to levels[i].
std::vector<LevelLayout> ReadLayouts(const std::string& dataDir, const std::vector<int>& levels, int jobs,
                                     std::string& error) {
    // Must come before RunInChildren, since only children started afterwards can share the
    // atlases.
    WarmSharedAtlases();
    std::vector<std::function<std::string()>> tasks;
    for (int lv : levels)
        tasks.push_back([dataDir, lv] {
            // This string lives in the child, so its message is lost there; the parent only sees
            // that the returned text is empty.
            std::string err;
            LevelLayout l = ReadLayout(dataDir, lv, err);
            return err.empty() ? Encode(l) : std::string();
        });
    std::vector<LevelLayout> layouts;
    const auto out = RunInChildren(tasks, jobs);
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i].empty()) {
            error = "level " + std::to_string(levels[i]) + " could not be loaded (run validate)";
            return {};
        }
        layouts.push_back(DecodeLayout(out[i]));
    }
    return layouts;
}

// Result k belongs to job k, which Judge and PlayCandidates both rely on.
std::vector<TrialResult> RunJobs(const std::vector<Job>& jobs, int processes) {
    WarmSharedAtlases();
    std::vector<std::function<std::string()>> tasks;
    // Each task owns a copy of its spec, so it does not depend on the job list.
    for (const auto& j : jobs) tasks.push_back([spec = j.spec] { return Encode(PlayTrial(spec)); });
    std::vector<TrialResult> results;
    for (const auto& text : RunInChildren(tasks, processes)) results.push_back(DecodeResult(text));
    return results;
}

// Walks jobs and results side by side and adds each to the verdict of its slot. Several jobs share
// one verdict, so the margins and the mean can only be settled after the loop.
std::vector<LevelVerdict> Judge(const std::vector<int>& levels, const std::vector<LevelLayout>& layouts,
                                const std::vector<Job>& jobs, const std::vector<TrialResult>& results,
                                int teachingLevels) {
    std::vector<LevelVerdict> verdicts(levels.size());
    for (size_t i = 0; i < levels.size(); ++i) {
        verdicts[i].index = levels[i];
        verdicts[i].layout = layouts[i];
        // Start at the largest int so that the first trial's margin replaces it; the last loop
        // resets levels that had no solution trial.
        verdicts[i].worstMargin = verdicts[i].nominalMargin = INT_MAX;
    }
    for (size_t k = 0; k < jobs.size(); ++k) {
        const Job& j = jobs[k];
        const TrialResult& r = results[k];
        LevelVerdict& v = verdicts[j.level];
        // An errored trial is reported here once and still counted below. The solution case
        // therefore checks for an empty error before it also reports a loss.
        if (!r.error.empty()) v.failures.push_back(j.label + ": " + r.error);
        switch (j.kind) {
            case Job::Kind::Solution:
                ++v.solutionTrials;
                if (r.won)
                    ++v.solutionWins;
                else if (r.error.empty())
                    v.failures.push_back(
                        "solution lost with " + j.label + " (" + std::to_string(r.collected) + "|" +
                        std::to_string(r.target) +
                        (r.decidedEarly ? ", stopped once it could not reach the target)" : ")"));
                // Taken over won and lost rounds alike. In VerifyLevels that is 40 trials for the
                // worst margin and the 8 unmoved ones for the nominal.
                v.worstMargin = std::min(v.worstMargin, r.Margin());
                if (j.nominal) v.nominalMargin = std::min(v.nominalMargin, r.Margin());
                break;
            case Job::Kind::Tap:
                v.tapWon = r.won;
                if (r.won) v.failures.push_back("a lone tap wins");
                break;
            case Job::Kind::Direct:
                v.directWon = r.won;
                // The index is the place in the game's list, so with teachingLevels at 3 levels 0,
                // 1 and 2 may be won this way even when verified alone. The win is still recorded
                // for the printout.
                if (r.won && v.index >= teachingLevels)
                    v.failures.push_back("a straight stroke from the spawner to the cup wins");
                break;
            case Job::Kind::GoAlone:
                v.goAloneWon = r.won;
                if (r.won) v.failures.push_back("Go alone wins");
                break;
            case Job::Kind::Straight:
                ++v.straightTrials;
                if (r.won) ++v.straightWins;
                // Guards the division when no target was read. A lost round with 15 of 20 balls
                // adds 0.75, and a win adds a full 1 whatever the count was when the round ended.
                if (r.target > 0)
                    v.straightCupped += r.won ? 1.0 : std::min(1.0, double(r.collected) / r.target);
                break;
        }
    }
    for (auto& v : verdicts) {
        // A run that only measures difficulty has no solution trials. The margins go back from
        // INT_MAX to 0 and the solution checks are skipped, as they would fail for want of data.
        if (v.solutionTrials == 0) {
            v.worstMargin = v.nominalMargin = 0;
            continue;
        }
        if (v.layout.solution.empty()) v.failures.push_back("the level has no ready hint line");
        // The margin is the worst over the seeds: with a target of 20, a seed that cups 22 gives
        // +2 and fails, while 23 gives +3 and passes.
        if (v.nominalMargin < kNominalMargin)
            v.failures.push_back("the solution wins by " + Signed(v.nominalMargin) +
                                 " balls at the stroke as drawn (" + Signed(kNominalMargin) + " needed)");
    }
    return verdicts;
}

// Needs both numbers: slot sorts the result, level is what the game loads. Every sweep trial uses
// seed 1, so the strokes of a level are compared under the same seed.
void AddStraightJobs(std::vector<Job>& jobs, const std::string& dataDir, size_t slot, int level,
                     const LevelLayout& layout, bool full) {
    for (auto& strokes : SweepTrials(layout, full)) {
        Job j{.spec = {.dataDir = dataDir, .level = level, .seed = 1},
              .kind = Job::Kind::Straight,
              .level = slot};
        j.spec.strokes = std::move(strokes);
        j.label = "straight stroke";
        jobs.push_back(std::move(j));
    }
}

}  // namespace

std::vector<uint64_t> VerifySeeds() {
    return {1, 2, 3, 4, 5, 6, 7, 8};
}

// The unmoved stroke and one step each way along x and y. With the 8 seeds this makes 40 solution
// trials per level.
std::vector<glm::vec3> VerifyOffsets() {
    return {{0, 0, 0}, {kOffset, 0, 0}, {-kOffset, 0, 0}, {0, kOffset, 0}, {0, -kOffset, 0}};
}

// Both ends are included, and the spacing is rounded down so that the points divide the length
// evenly. A length of 0.25 gives 3 steps and 4 points about 0.083 apart.
std::vector<glm::vec3> StraightStroke(glm::vec3 from, glm::vec3 to) {
    const float len = glm::distance(from, to);
    // At least one step, so that equal ends give two equal points and the division below is never
    // by zero.
    const int steps = std::max(1, static_cast<int>(std::ceil(len / 0.1f)));
    std::vector<glm::vec3> pts;
    for (int i = 0; i <= steps; ++i) pts.push_back(from + (to - from) * (static_cast<float>(i) / steps));
    return pts;
}

std::vector<std::vector<glm::vec3>> StraightStrokes(const LevelLayout& layout, bool full) {
    std::vector<glm::vec3> starts, ends;
    const glm::vec3 s = layout.spawner;
    // With the spawner at y 4 and the cup at -3, ends run from 3 down to -3.5. A cup at 3 would
    // leave almost no height, so the bottom is then taken from the spawner: 4 - 2 - 0.5 = 1.5.
    if (full) {
        // Starts just below the spawner; ends spread over the playfield between the spawner
        // and the floor under the cup (the camera shows at least 4.2 units across).
        const float top = s.y - 1.0f, bottom = std::min(layout.cup.y, s.y - 2.0f) - 0.5f;
        for (float dy : {0.5f, 1.0f})
            for (float dx : {-0.5f, -0.25f, 0.0f, 0.25f, 0.5f}) starts.push_back({s.x + dx, s.y - dy, 0.0f});
        // 13 columns from x -2 to 2, a third of a unit apart, times 6 rows give 78 ends; with the
        // 10 starts that is 780 strokes.
        const int nx = 13, ny = 6;
        for (int iy = 0; iy < ny; ++iy)
            for (int ix = 0; ix < nx; ++ix)
                ends.push_back({-2.0f + 4.0f * ix / (nx - 1), top + (bottom - top) * iy / (ny - 1), 0.0f});
    } else {
        // Starts under the spawner; ends on a grid 3 units wide from just above the cup's rim to
        // 2.6 units over it, kept on the playfield.
        for (float dx : {-0.3f, 0.0f, 0.3f}) starts.push_back({s.x + dx, s.y - 0.7f, 0.0f});
        // 4 heights times 7 columns give 28 ends; with the 3 starts that is 84 strokes.
        for (float dy : {0.5f, 1.2f, 1.9f, 2.6f})
            for (int ix = 0; ix < 7; ++ix) {
                // For a cup at x 1.5 the columns run from 0 to 3, and the last two are both held
                // at 2.4. Such repeats stay in, so the number of strokes does not depend on the
                // cup's place.
                const float x = std::clamp(layout.cup.x - 1.5f + 0.5f * static_cast<float>(ix), -2.4f, 2.4f);
                ends.push_back({x, layout.cup.y + dy, 0.0f});
            }
    }
    std::vector<std::vector<glm::vec3>> strokes;
    for (const auto& a : starts)
        for (const auto& b : ends) strokes.push_back(StraightStroke(a, b));
    return strokes;
}

// Three levels deep: trials, the strokes of a trial, the points of a stroke.
std::vector<std::vector<std::vector<glm::vec3>>> SweepTrials(const LevelLayout& layout, bool full) {
    std::vector<std::vector<std::vector<glm::vec3>>> trials;
    if (!layout.ropes) {
        // Each rod stroke is a trial of its own, hence the extra pair of braces.
        for (auto& s : StraightStrokes(layout, full)) trials.push_back({std::move(s)});
        return trials;
    }
    // The grid runs from -0.3 to 0.3 on both axes. With 5 steps the offsets are -0.3, -0.15, 0,
    // 0.15 and 0.3, so the middle trial plays the lines unmoved.
    const int n = full ? 9 : 5;
    const float reach = 0.3f;
    for (int iy = 0; iy < n; ++iy)
        for (int ix = 0; ix < n; ++ix) {
            const glm::vec3 off(-reach + 2.0f * reach * ix / (n - 1), -reach + 2.0f * reach * iy / (n - 1),
                                0.0f);
            std::vector<std::vector<glm::vec3>> strokes;
            // Only the ends of each line are used, and all lines of a trial get the same offset.
            // Empty lines are skipped because front() and back() need a point.
            for (const auto& line : layout.solution)
                if (!line.empty()) strokes.push_back(StraightStroke(line.front() + off, line.back() + off));
            trials.push_back(std::move(strokes));
        }
    return trials;
}

// Keeps the order of the arguments and any repeats. The error must be empty on entry, since it is
// what decides whether the count is believed.
std::vector<int> ResolveLevels(const std::string& dataDir, const std::vector<std::string>& args,
                               std::string& error) {
    const int count = LevelCount(dataDir, error);
    std::vector<int> levels;
    if (!error.empty()) return levels;
    if (args.empty()) {
        for (int i = 0; i < count; ++i) levels.push_back(i);
        return levels;
    }
    std::vector<std::string> names;
    for (const auto& a : args) {
        char* end = nullptr;
        const long n = std::strtol(a.c_str(), &end, 10);
        // A number only if the whole argument was consumed: "5" is an index, while "5b" and an
        // empty argument are looked up as names.
        if (!a.empty() && end && *end == '\0') {
            if (n < 0 || n >= count) {
                error = "level " + a + " is not in the list (0 to " + std::to_string(count - 1) + ")";
                return {};
            }
            levels.push_back(static_cast<int>(n));
            continue;
        }
        // Names are read only when an argument needs them, and once for all arguments, because it
        // means loading every level in the list.
        if (names.empty()) {
            std::vector<int> all;
            for (int i = 0; i < count; ++i) all.push_back(i);
            for (const auto& l : ReadLayouts(dataDir, all, DefaultJobs(), error)) names.push_back(l.name);
            if (!error.empty()) return {};
        }
        // The names were read for levels 0 to count - 1 in order, so the position found is the
        // level index. Of two levels with the same name the first is taken.
        auto it = std::find(names.begin(), names.end(), a);
        if (it == names.end()) {
            error = "no level named \"" + a + "\" in the list";
            return {};
        }
        levels.push_back(static_cast<int>(it - names.begin()));
    }
    return levels;
}

// Without the full sweep a rod level gets 40 solution trials, a tap, a direct stroke and 84 sweep
// strokes, 126 in all. A rope level gets 43 checks and 25 sweep trials, 68 in all.
std::vector<LevelVerdict> VerifyLevels(const VerifyOptions& o, std::string& error) {
    const int processes = o.jobs > 0 ? o.jobs : DefaultJobs();
    const std::vector<int> levels = ResolveLevels(o.dataDir, o.levels, error);
    if (!error.empty()) return {};
    const std::vector<LevelLayout> layouts = ReadLayouts(o.dataDir, levels, processes, error);
    if (!error.empty()) return {};
    std::vector<Job> jobs;
    for (size_t i = 0; i < levels.size(); ++i) {
        const LevelLayout& l = layouts[i];
        for (uint64_t seed : VerifySeeds())
            for (const auto& off : VerifyOffsets()) {
                Job j{.spec = {.dataDir = o.dataDir, .level = levels[i], .seed = seed},
                      .kind = Job::Kind::Solution,
                      .level = i};
                j.spec.play = TrialSpec::Play::Solution;
                j.spec.offset = off;
                j.nominal = off == glm::vec3(0.0f);
                // Cut to four characters to keep the label short: 0.1 becomes "0.10" and -0.1
                // becomes "-0.1".
                j.label = "seed " + std::to_string(seed) + " offset (" + std::to_string(off.x).substr(0, 4) +
                          ", " + std::to_string(off.y).substr(0, 4) + ")";
                jobs.push_back(std::move(j));
            }
        // The tap is a single point halfway between spawner and cup.
        const glm::vec3 mid = (l.spawner + l.cup) * 0.5f;
        Job tap{.spec = {.dataDir = o.dataDir, .level = levels[i], .seed = 1},
                .kind = Job::Kind::Tap,
                .level = i};
        tap.spec.strokes = {{mid}};
        tap.label = "tap";
        jobs.push_back(std::move(tap));
        Job direct{.spec = {.dataDir = o.dataDir, .level = levels[i], .seed = 1},
                   .kind = Job::Kind::Direct,
                   .level = i};
        // Starts 0.7 below the spawner and ends 1 above the cup, so neither end lies on the object
        // itself.
        direct.spec.strokes = {
            StraightStroke(l.spawner + glm::vec3(0, -0.7f, 0), l.cup + glm::vec3(0, 1.0f, 0))};
        direct.label = "spawner-to-cup stroke";
        jobs.push_back(std::move(direct));
        if (l.ropes) {
            // No strokes are set: PlayTrial presses Go in a rope level anyway, which is the whole
            // trial.
            Job go{.spec = {.dataDir = o.dataDir, .level = levels[i], .seed = 1},
                   .kind = Job::Kind::GoAlone,
                   .level = i};
            go.label = "Go alone";
            jobs.push_back(std::move(go));
        }
        AddStraightJobs(jobs, o.dataDir, i, levels[i], l, o.fullSweep);
    }
    // The jobs of all levels go into one batch, so a level with few trials does not leave
    // processes idle.
    return Judge(levels, layouts, jobs, RunJobs(jobs, processes), o.teachingLevels);
}

// Solution, tap and direct checks are absent here, so the teaching limit of 0 has no effect and
// the verdicts' flags for them stay false.
std::vector<LevelVerdict> MeasureDifficulty(const std::string& dataDir, const std::vector<int>& levels,
                                            bool full, int jobs, std::string& error) {
    const int processes = jobs > 0 ? jobs : DefaultJobs();
    const std::vector<LevelLayout> layouts = ReadLayouts(dataDir, levels, processes, error);
    if (!error.empty()) return {};
    std::vector<Job> list;
    for (size_t i = 0; i < levels.size(); ++i) AddStraightJobs(list, dataDir, i, levels[i], layouts[i], full);
    return Judge(levels, layouts, list, RunJobs(list, processes), 0);
}

// The level field holds the candidate number here, and the kind is only filled in because Job has
// one; Judge is not used.
std::vector<std::vector<TrialResult>> PlayCandidates(
    const std::string& dataDir, int level, const std::vector<std::vector<std::vector<glm::vec3>>>& candidates,
    const std::vector<uint64_t>& seeds, int jobs) {
    std::vector<Job> list;
    for (size_t c = 0; c < candidates.size(); ++c)
        for (uint64_t seed : seeds) {
            Job j{.spec = {.dataDir = dataDir, .level = level, .seed = seed},
                  .kind = Job::Kind::Straight,
                  .level = c};
            j.spec.strokes = candidates[c];
            list.push_back(std::move(j));
        }
    const auto results = RunJobs(list, jobs > 0 ? jobs : DefaultJobs());
    // Sized up front, so a candidate keeps its place even when there are no seeds. Jobs were
    // listed seed by seed within a candidate, so each row comes out in seed order.
    std::vector<std::vector<TrialResult>> out(candidates.size());
    for (size_t k = 0; k < list.size(); ++k) out[list[k].level].push_back(results[k]);
    return out;
}

// A level counts as failed once, however many reasons are listed below its line.
int PrintVerdicts(const std::vector<LevelVerdict>& verdicts, std::FILE* out) {
    int failed = 0;
    for (const auto& v : verdicts) {
        std::fprintf(
            out,
            "%-10s target %2d: solution won %d of %d, worst margin %s (as drawn %s), tap %s, "
            "spawner-to-cup %s,%s straight strokes won %d of %d (%.0f%%) and cupped %.0f%% of the target, "
            "difficulty %.2f  %s\n",
            v.layout.name.c_str(), v.layout.target, v.solutionWins, v.solutionTrials,
            Signed(v.worstMargin).c_str(), Signed(v.nominalMargin).c_str(), v.tapWon ? "won" : "lost",
            v.directWon ? "won" : "lost",
            v.layout.ropes ? (v.goAloneWon ? " Go alone won," : " Go alone lost,") : "", v.straightWins,
            v.straightTrials, 100.0 * v.WinShare(), 100.0 * v.CuppedShare(), v.Difficulty(),
            v.failures.empty() ? "ok" : "FAILED");
        for (const auto& f : v.failures) std::fprintf(out, "    %s\n", f.c_str());
        if (!v.failures.empty()) ++failed;
    }
    std::fprintf(out, "verify: %zu levels, %d failed\n", verdicts.size(), failed);
    return failed ? 1 : 0;
}

}  // namespace rc::leveltool
