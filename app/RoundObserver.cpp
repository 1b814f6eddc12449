/*
 * Turns the live state of a running game into one record per round and then into JSON. Observe is
 * meant to run after a frame: it finds the current round, compares balls and cup count with what
 * the previous call left behind, and refreshes the newest record in place. Ball losses are
 * therefore inferred from differences between two calls, not reported by the game. ToJson reads
 * the records without changing them, so a report can be made in mid-run.
 */
#include "app/RoundObserver.h"

#include <algorithm>
#include <span>

#include "app/GameRunner.h"
#include "game/balls/AllBallsManager.h"
#include "game/balls/BallCollectorManager.h"
#include "game/balls/BallManager.h"
#include "game/balls/BallSpawnerManager.h"
#include "game/flow/AllLevelsManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/rope/RodActor.h"
#include "platform/rope/RopeActor.h"
#include "platform/rope/RopeSolver.h"
#include "platform/ui/TextLabel.h"

namespace rc {

namespace {

// Overwrite out with the positions of the given particles (a run report copies them every frame).
void CopyPositions(std::span<const glm::vec4> positions, std::span<const int> particles,
                   std::vector<glm::vec3>& out) {
    // Resizing the kept vector reuses its storage once it has grown to the line's particle count.
    // The values in `particles` are indices into the solver-wide position array.
    out.resize(particles.size());
    for (size_t i = 0; i < particles.size(); ++i)
        out[i] = glm::vec3(positions[static_cast<size_t>(particles[i])]);
}

// Overwrite out with the actor's stroke: its blueprint's control points.
void CopyDrawn(const LineActor& actor, std::vector<glm::vec3>& out) {
    const auto& bp = actor.GetBlueprintBase();
    // Without a blueprint the stroke is reported as empty, so points from an earlier frame don't
    // linger.
    if (!bp) {
        out.clear();
        return;
    }
    const auto& points = bp->Path().Points();
    out.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) out[i] = points[i].position;
}

}  // namespace

void RoundObserver::Observe(GameRunner& runner) {
    InGameManager* ig = runner.InGame();
    GameStateManager* gs = runner.GameState();
    // Until these objects exist nothing is touched, so between levels the last record keeps its
    // final values.
    if (!ig || !gs || !ig->InGameContainerGO) return;
    SceneObject* container = ig->InGameContainerGO.Get();
    const double now = runner.GetEngine().GetScene().GetTime().time;

    // A round is recognised by its container object. The generation is compared as well as the
    // index, so a new container that reuses an old slot still starts a new round.
    if (container->HandleIndex() != containerIndex_ ||
        container->HandleGeneration() != containerGeneration_) {
        containerIndex_ = container->HandleIndex();
        containerGeneration_ = container->HandleGeneration();
        Round r;
        if (AllLevelsManager* lv = runner.Levels()) r.levelIndex = lv->GetCurLevelIdx();
        if (ig->LvlMgr) r.levelName = ig->LvlMgr->GameObject().Name();
        // Dropping the oldest before adding keeps the deque at kKeptRounds or fewer, while
        // roundsPlayed_ goes on counting.
        if (rounds_.size() >= kKeptRounds) rounds_.pop_front();
        rounds_.push_back(r);
        ++roundsPlayed_;
        // The comparison state must restart with the round, or the previous round's balls would be
        // counted here as killed or fallen.
        balls_.clear();
        lastCupCount_ = 0;
        wasDropping_ = false;
    }
    Round& r = rounds_.back();
    BallSpawnerManager* spawner = ig->GetBallsSpawnerManager();
    BallCollectorManager* cup = ig->GetBallsCollectorManager();
    if (spawner) r.ballsSpawned = spawner->CurSpawnCt;
    const int cupCount = cup ? cup->CollectBallCt : 0;
    r.ballsCollected = cupCount;
    if (cup && cup->CurTextLabel) r.cupText = cup->CurTextLabel->Text;

    // Balls that left the registry this frame: below the fall-out height they fell; the cup's
    // new count accounts for collected ones; the rest were killed.
    if (AllBallsManager* reg = gs->RGOM ? gs->RGOM->AllBallsMgr.Get() : nullptr) {
        // Sorted by handle in buffers kept from frame to frame: nothing is allocated per frame.
        std::vector<TrackedBall>& current = scratchBalls_;
        current.clear();
        for (const auto& ref : reg->AllBallMgrs) {
            BallManager* b = ref.Get();
            if (!b) continue;
            // The index fills the upper 32 bits and the generation the lower: index 5, generation
            // 2 gives 5 * 2^32 + 2 = 21474836482.
            uint64_t key = (static_cast<uint64_t>(b->HandleIndex()) << 32) | b->HandleGeneration();
            current.push_back({key, b->GetTransform().Position()});
        }
        const auto byKey = [](const TrackedBall& x, const TrackedBall& y) { return x.first < y.first; };
        std::sort(current.begin(), current.end(), byKey);
        // A ball registered twice must appear once, or its disappearance would be counted twice.
        // This relies on the sort having put equal keys side by side.
        current.erase(
            std::unique(current.begin(), current.end(),
                        [](const TrackedBall& x, const TrackedBall& y) { return x.first == y.first; }),
            current.end());
        // With a cup count of 3 last time and 5 now, two vanished balls are put down to the cup; a
        // third that was not near the fall-out height counts as killed.
        int collectedNow = cupCount - lastCupCount_;
        for (const auto& [key, pos] : balls_) {
            if (std::binary_search(current.begin(), current.end(), TrackedBall{key, pos}, byKey)) continue;
            // `pos` is where the ball was at the previous look, when it may still have been above
            // FallOutY, hence the margin of one unit.
            if (pos.y < AllBallsManager::FallOutY + 1.0f)
                ++r.ballsFallen;
            else if (collectedNow > 0)
                --collectedNow;
            else
                ++r.ballsKilled;
        }
        balls_.swap(current);
    }
    lastCupCount_ = cupCount;

    const bool dropping = ig->GetInGameState() == InGameState::InGameDropping;
    // Just the change into dropping sets the start, so later dropping frames don't move it.
    if (dropping && !wasDropping_) r.dropStart = now;
    wasDropping_ = dropping;
    // The time is taken once, on the first frame seen as complete: a drop at 4.0 and a win at 9.5
    // give 5.5.
    if (ig->GetInGameState() == InGameState::LevelComplete && r.dropToWinSeconds < 0.0 && r.dropStart >= 0.0)
        r.dropToWinSeconds = now - r.dropStart;
    if (gs->GetGameState() == GameState::LevelComplete)
        r.result = "won";
    else if (gs->GetGameState() == GameState::LevelFailed)
        r.result = "failed";

    if (SceneObject* handler = ig->GetCurDrawHandler()) {
        const std::vector<RodActor*>& rods = rods_.Get(*handler, true);
        const std::vector<RopeActor*>& ropes = ropes_.Get(*handler, true);
        bool kept = false;
        float len = 0.0f;
        for (RodActor* a : rods)
            if (!a->IsDestroyed()) {
                kept = true;
                len = a->GetRestLength();
            }
        // Before the drop a missing rod leaves the record alone; from the drop on, the flag
        // follows each frame and may return to false. The rest length then keeps its last value.
        if (r.dropStart >= 0.0 || kept) {
            r.rodRetained = kept;
            if (kept) r.rodRestLength = len;
        }
        // From the drop on, the rods left under the handler are the retained ones.
        if (r.dropStart >= 0.0) {
            // `n` counts the entries filled this frame. Existing entries are overwritten so their
            // vectors keep their storage.
            size_t n = 0;
            for (RodActor* a : rods) {
                if (a->IsDestroyed()) continue;
                if (n == r.rods.size()) r.rods.emplace_back();
                Rod& rod = r.rods[n++];
                rod.kind = "rod";
                rod.restLength = a->GetRestLength();
                CopyDrawn(*a, rod.drawn);
                if (const RopeSolver* solver = a->GetSolver())
                    CopyPositions(solver->GetPositions(), a->GetSolverIndices(), rod.points);
                else
                    rod.points.clear();
            }
            // Ropes woken by Go; a torn rope is listed as its pieces, each with the rope's stroke.
            for (RopeActor* a : ropes) {
                const RopeSolver* solver = a->GetSolver();
                if (a->IsDestroyed() || !solver || !a->Enabled()) continue;
                const RopeWorld& world = solver->World();
                const std::span<const int> idx = a->GetSolverIndices();
                const std::span<const float> arc = world.GetRestArcLengths(a->Id());
                // A whole rope (the usual case) needs no look at each of its segments.
                const bool anyTorn = world.GetTornCount(a->Id()) > 0;
                size_t first = 0;
                // A whole rope starts at its last particle and yields one piece. With no
                // particles, size() - 1 wraps to the largest size_t and the loop doesn't run.
                for (size_t k = anyTorn ? 0 : idx.size() - 1; k < idx.size(); ++k) {
                    const bool cut =
                        anyTorn && k + 1 < idx.size() && world.IsSegmentTorn(a->Id(), static_cast<int>(k));
                    // Segment k joins particles k and k + 1. With six particles and segment 2
                    // torn, the pieces are particles 0 to 2 and 3 to 5.
                    if (!cut && k + 1 < idx.size()) continue;
                    if (n == r.rods.size()) r.rods.emplace_back();
                    Rod& rope = r.rods[n++];
                    rope.kind = "rope";
                    // Arc lengths run along the whole rope, so a piece's length is a difference:
                    // 1.5 to 2.5 gives 1.0. The torn segment belongs to neither piece.
                    rope.restLength = k < arc.size() && first < arc.size() ? arc[k] - arc[first] : 0.0f;
                    CopyDrawn(*a, rope.drawn);
                    CopyPositions(solver->GetPositions(), idx.subspan(first, k + 1 - first), rope.points);
                    first = k + 1;
                }
            }
            // Cuts off entries left from a frame with more rods or pieces.
            r.rods.resize(n);
        }
    }
}

namespace {

nlohmann::ordered_json Points(const std::vector<glm::vec3>& points) {
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const glm::vec3& p : points) a.push_back({p.x, p.y, p.z});
    return a;
}

}  // namespace

nlohmann::ordered_json RoundObserver::ToJson() const {
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const Round& r : rounds_) {
        nlohmann::ordered_json j;
        j["levelIndex"] = r.levelIndex;
        j["levelName"] = r.levelName;
        j["result"] = r.result;
        j["ballsSpawned"] = r.ballsSpawned;
        j["ballsCollected"] = r.ballsCollected;
        j["ballsKilled"] = r.ballsKilled;
        j["ballsFallen"] = r.ballsFallen;
        j["cupText"] = r.cupText;
        j["rodRetained"] = r.rodRetained;
        j["rodRestLength"] = r.rodRestLength;
        // The negative start value means no timed win, which is written as null so it can't be
        // read as a duration.
        j["dropToWinSeconds"] = r.dropToWinSeconds >= 0.0 ? nlohmann::ordered_json(r.dropToWinSeconds)
                                                          : nlohmann::ordered_json(nullptr);
        nlohmann::ordered_json rods = nlohmann::ordered_json::array();
        for (const Rod& rod : r.rods) {
            nlohmann::ordered_json o;
            o["kind"] = rod.kind;
            o["restLength"] = rod.restLength;
            o["drawn"] = Points(rod.drawn);
            o["points"] = Points(rod.points);
            rods.push_back(std::move(o));
        }
        j["rods"] = std::move(rods);
        a.push_back(j);
    }
    return a;
}

}  // namespace rc
