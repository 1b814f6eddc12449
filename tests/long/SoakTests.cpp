// A long session headless: hundreds of rounds of drawing, dropping, retrying and moving on.
// Whatever a round builds must go with it, so the scene's object count and the heap stay flat.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "app/RoundObserver.h"
#include "game/drawing/DrawRope.h"
#include "game/flow/AllLevelsManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RefGOManager.h"
#include "game/hints/HintDrawer.h"
#include "game/hints/LevelHinter.h"
#include "platform/feedback/NullHapticsBackend.h"
#include "platform/pool/ObjectPool.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"
#include "support/GameTestContext.h"

namespace rc::test {
namespace {

/// A finger that plays queued strokes, one point a frame. Unlike a script it forgets what it
/// has played, so the session's input costs no memory of its own.
class Finger : public InputBackend {
public:
    explicit Finger(Engine& engine) : engine_(engine) {}

    void Queue(const std::vector<glm::vec2>& world) {
        for (size_t i = 0; i < world.size(); ++i)
            points_.push_back({world[i], i == 0, i + 1 == world.size()});
    }
    bool Idle() const { return points_.empty() && !releaseNext_; }

    void Poll(InputFrame& f, const InputFrame&, double) override {
        if (releaseNext_) {
            f.mouseUp[0] = true;
            f.mouseHeld[0] = false;
            f.mousePosition = last_;
            releaseNext_ = false;
            return;
        }
        if (points_.empty()) return;
        const Point p = points_.front();
        points_.pop_front();
        const Camera* cam = engine_.MainCamera();
        last_ = cam ? glm::vec2(cam->WorldToScreenPoint(glm::vec3(p.world, 0.0f))) : p.world;
        f.mousePosition = last_;
        f.mouseDown[0] = p.first;
        f.mouseHeld[0] = true;
        releaseNext_ = p.last;
    }

private:
    struct Point {
        glm::vec2 world;
        bool first, last;
    };
    Engine& engine_;
    std::deque<Point> points_;
    glm::vec2 last_{0.0f};
    bool releaseNext_ = false;
};

/// The current level's prepared solution, as world points on the drawing plane: its first
/// ready line, or in a rope level every ready line in order.
std::vector<std::vector<glm::vec2>> SolutionLines(GameTestContext& ctx) {
    std::vector<std::vector<glm::vec2>> out;
    LevelManager* level = ctx.Runner().InGame()->LvlMgr.Get();
    LevelHinter* hinter = level ? level->GameObject().GetComponentInChildren<LevelHinter>(true) : nullptr;
    if (!hinter) return out;
    std::vector<HintDrawer*> lines;
    if (ctx.Runner().InGame()->RGOM->CurDrawRope) {
        for (HintDrawer* d : hinter->GameObject().GetComponentsInChildren<HintDrawer>(true))
            if (d->HintReady) lines.push_back(d);
    } else if (HintDrawer* first = hinter->FirstReadyLine()) {
        lines.push_back(first);
    }
    for (const HintDrawer* line : lines) {
        out.emplace_back();
        for (const auto& p : line->HintPoints)
            if (p) out.back().push_back(glm::vec2(p->GetTransform().Position()));
    }
    return out;
}

/// Least-squares slope of y over the sample index.
size_t TreeSize(const SceneObject& o) {
    size_t n = 1;
    for (const SceneObject* c : o.Children()) n += TreeSize(*c);
    return n;
}

/// Objects of the scene split into the pooled effects (idle in the pool or out playing) and
/// everything else: a pool grows to the most effects ever playing at once, which a rare peak
/// can raise late in a run, so its size is checked against a bound instead of a slope.
struct ObjectCensus {
    size_t play = 0;
    size_t pooled = 0;
};
ObjectCensus Census(Engine& engine) {
    ObjectCensus c;
    for (const SceneObject* root : engine.GetScene().Roots()) {
        const bool pooled = root->Name() == "[ObjectPool]" || engine.Pool().IsSpawned(root);
        (pooled ? c.pooled : c.play) += TreeSize(*root);
    }
    return c;
}

// Least-squares slope of samples taken every `step` rounds, per round.
double Slope(const std::vector<double>& y, double step = 1.0) {
    const double n = static_cast<double>(y.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        const double x = step * static_cast<double>(i);
        sx += x;
        sy += y[i];
        sxx += x * x;
        sxy += x * y[i];
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

enum class RoundKind { WinAndMoveOn, RetryMidDrop, DiscardedTap, KeptLineThenRetry };

class Session {
public:
    Session() : ctx_({.level = 0}) {
        auto finger = std::make_unique<Finger>(ctx_.GetEngine());
        finger_ = finger.get();
        ctx_.GetEngine().GetInput().SetBackend(std::move(finger));
        ctx_.GetEngine().GetHaptics().SetBackend(std::make_shared<NullHapticsBackend>());
        ctx_.Simulate(0.1f);
    }

    GameTestContext& Ctx() { return ctx_; }
    int Wins() const { return wins_; }

    /// One round of the mix; every kind ends in a fresh round of some level.
    void Play(RoundKind kind) {
        auto state = [&] { return ctx_.Runner().GameState()->GetGameState(); };
        switch (kind) {
            case RoundKind::WinAndMoveOn:
                PlaySolution();
                ctx_.SimulateUntil([&] { return state() == GameState::LevelComplete; }, 20.0f);
                if (state() == GameState::LevelComplete) ++wins_;
                // A lost round is retried from the failed panel, whose button leaves that state.
                ctx_.Press(state() == GameState::LevelComplete ? "OnNextLevelButtonPressed"
                           : state() == GameState::LevelFailed ? "OnLCRetryButtonPressed"
                                                               : "OnRetryButtonPressed");
                break;
            case RoundKind::RetryMidDrop:
                PlaySolution();
                ctx_.Simulate(1.5f);
                ctx_.Press("OnRetryButtonPressed");
                break;
            case RoundKind::DiscardedTap:
                Draw({{0.7f, -1.2f}});
                ctx_.Simulate(0.8f);
                ctx_.Press("OnRetryButtonPressed");
                break;
            case RoundKind::KeptLineThenRetry:
                Draw({{-1.5f, 1.0f}, {-1.0f, 0.8f}, {-0.5f, 0.6f}, {0.0f, 0.5f}, {0.5f, 0.4f}, {1.5f, 0.5f}});
                ctx_.Simulate(1.0f);
                ctx_.Press("OnRetryButtonPressed");
                break;
        }
        ctx_.Simulate(0.1f);
    }

private:
    /// Draw the solution; a rope level then presses Go.
    void PlaySolution() {
        for (const auto& line : SolutionLines(ctx_)) {
            Draw(line);
            ctx_.Simulate(0.1f);
        }
        if (ctx_.Runner().InGame()->RGOM->CurDrawRope) ctx_.Press("OnGoButtonPressed");
    }
    void Draw(const std::vector<glm::vec2>& points) {
        finger_->Queue(points);
        ctx_.SimulateUntil([&] { return finger_->Idle(); }, 10.0f);
    }

    GameTestContext ctx_;
    Finger* finger_ = nullptr;
    int wins_ = 0;
};

TEST(Soak, TwoThousandRoundsLeaveObjectCountAndHeapFlat) {
    // The warm-up outlasts what the run keeps of its latest rounds, events and log lines, and
    // the few hundred rounds over which bounded buffers reach their size. A container still
    // grows now and then when play sets a new peak (a few kilobytes, once in a thousand rounds),
    // so the heap is measured over enough rounds for a steady leak to stand out from that.
    constexpr int kWarmUp = 600;
    constexpr int kRounds = 2400;
    // Six kinds against ten levels: every level meets every kind of round, and the 1,800 rounds
    // measured are sixty whole turns of the level list (whose levels differ in object count).
    const RoundKind mix[] = {RoundKind::WinAndMoveOn, RoundKind::RetryMidDrop,      RoundKind::DiscardedTap,
                             RoundKind::WinAndMoveOn, RoundKind::KeptLineThenRetry, RoundKind::DiscardedTap};
    // The heap in use repeats its pattern every 90 rounds (three turns of the level list).
    constexpr int kTurn = 90;
    Session session;
    std::vector<double> objects, heap;
    size_t mostPooled = 0, mostPooledEarly = 0;
    objects.reserve(kRounds);  // the samples must not grow the heap they measure
    heap.reserve(kRounds);
    for (int i = 0; i < kRounds; ++i) {
        session.Play(mix[static_cast<size_t>(i) % std::size(mix)]);
        if (i < kWarmUp) continue;
        const ObjectCensus census = Census(session.Ctx().GetEngine());
        EXPECT_EQ(census.play + census.pooled, session.Ctx().GetScene().ObjectCount());
        mostPooled = std::max(mostPooled, census.pooled);
        if (i < (kWarmUp + kRounds) / 2) mostPooledEarly = mostPooled;
        objects.push_back(static_cast<double>(census.play));
        // Bytes in use, whether malloc placed them on its heap or mapped them alone: which one a
        // large buffer gets moves with malloc's adaptive threshold, not with what the game holds.
        // Taken once a turn of the mix and the level list, so that like is compared with like.
        if ((i - kWarmUp) % kTurn == 0) {
            const struct mallinfo2 m = mallinfo2();
            heap.push_back(static_cast<double>(m.uordblks + m.hblkhd));
        }
    }
    std::printf(
        "objects %.0f -> %.0f (slope %.3f/round), pooled effects at most %zu, heap %.0f -> %.0f B (slope "
        "%.1f "
        "B/round), %d wins\n",
        objects.front(), objects.back(), Slope(objects), mostPooled, heap.front(), heap.back(),
        Slope(heap, kTurn), session.Wins());
    EXPECT_GE(session.Wins(), kRounds / 4) << "the mix must really play whole levels through";
    // One leaked object every fifty rounds, or 32 bytes a round, is already steady growth; the
    // stroke markers a finished round once left behind show as a slope of almost three.
    EXPECT_LT(Slope(objects), 0.02);
    // The pool holds the most effects ever playing at once: a late peak may add an instance of
    // each of the three effects (four objects each), effects that never come back add more.
    EXPECT_LE(mostPooled, mostPooledEarly + 12u);
    EXPECT_LT(Slope(heap, kTurn), 32.0);
    const auto report = session.Ctx().Report();
    EXPECT_EQ(report["roundsPlayed"], kRounds + 1);
    EXPECT_EQ(report["rounds"].size(), RoundObserver::kKeptRounds) << "the latest rounds only";
    EXPECT_EQ(report["rounds"].back()["levelIndex"], session.Ctx().Runner().Levels()->GetCurLevelIdx());
}

}  // namespace
}  // namespace rc::test
