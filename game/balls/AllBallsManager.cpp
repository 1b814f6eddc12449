/*
 * Keeps the list of balls in play and steers them by the drawn rods. In a physics step,
 * FixedUpdate copies the rods' particles out of their solvers, gives them to the steering once and
 * sets a force on each listed ball. Update drops at most one fallen ball per frame, then shows the
 * pushes recorded by the latest physics step as debug arrows. List entries are references that can
 * go empty, so walks over the list test them first.
 */
#include "game/balls/AllBallsManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/gtc/quaternion.hpp>

#include "game/balls/BallManager.h"
#include "game/drawing/DrawRope.h"
#include "game/flow/Constants.h"
#include "game/flow/InGameManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/core/Random.h"
#include "platform/rope/RodActor.h"
#include "platform/rope/RopeSolver.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(AllBallsManager, "AllBallsManager") {
    t.Field("RGOM", &AllBallsManager::RGOM)
        .Field("RopeDirDebugTemplate", &AllBallsManager::RopeDirDebugTemplate)
        .Field("DetectionGap", &AllBallsManager::DetectionGap)
        .Field("OffsetDir", &AllBallsManager::OffsetDir)
        .Field("BallSlideForceMag", &AllBallsManager::BallSlideForceMag)
        .Field("AllBallMgrs", &AllBallsManager::AllBallMgrs)
        .Field("BallNameIdx", &AllBallsManager::BallNameIdx)
        .Field("RopeDirDebugGOs", &AllBallsManager::RopeDirDebugGOs);
}

std::string AllBallsManager::BallName(int n) {
    // Pads to three digits and lets longer numbers grow: 7 gives Ball_007, 1234 gives Ball_1234.
    // The buffer has room for the longest int.
    char buf[32];
    std::snprintf(buf, sizeof buf, "Ball_%03d", n);
    return buf;
}

// Degrees from 0 to 180, without a sign; a zero-length vector gives 0 instead of a division by
// zero.
float AllBallsManager::UnsignedAngle(const glm::vec3& a, const glm::vec3& b) {
    const float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (denom < 1e-15f) return 0.0f;
    // Rounding can carry the quotient just past 1, where acos would return NaN.
    const float c = std::clamp(glm::dot(a, b) / denom, -1.0f, 1.0f);
    return glm::degrees(std::acos(c));
}

void AllBallsManager::StartNewGame() {
    BallNameIdx = 0;
    for (const Ref<BallManager>& b : AllBallMgrs)
        if (b) GetScene().Destroy(&b->GameObject());
    AllBallMgrs.clear();
}

BallManager* AllBallsManager::SpawnPlayerBall(const glm::vec3& spawnPos) {
    const float angle = Require<Random>().Range(0.0f, 360.0f);
    const glm::quat rot = glm::angleAxis(glm::radians(angle), glm::vec3(0.0f, 0.0f, 1.0f));
    SceneObject* obj = GetScene().Instantiate(*RGOM->BallTemplate, &GameObject());
    obj->GetTransform().SetPositionAndRotation(spawnPos, rot);
    // Raised before naming, so the first ball after StartNewGame is Ball_001. Removals don't lower
    // it, so numbers aren't reused within a game.
    ++BallNameIdx;
    obj->SetName(BallName(BallNameIdx));
    BallManager* ball = obj->GetComponent<BallManager>();
    ball->Init(RGOM.Get());
    AllBallMgrs.emplace_back(ball);
    return ball;
}

bool AllBallsManager::IsRegistered(const BallManager* ballMgr) const {
    // An emptied entry also yields null, so without this test a null argument could count as
    // registered.
    if (!ballMgr) return false;
    return std::any_of(AllBallMgrs.begin(), AllBallMgrs.end(),
                       [&](const Ref<BallManager>& b) { return b.Get() == ballMgr; });
}

void AllBallsManager::IncludeBallMgr(BallManager* ballMgr) {
    // A ball listed twice would be steered twice per step, and RemoveBallMgr erases just one
    // entry.
    if (!ballMgr || ballMgr->IsDestroyed() || IsRegistered(ballMgr)) return;
    AllBallMgrs.emplace_back(ballMgr);
}

void AllBallsManager::RemoveBallMgr(BallManager* ballMgr) {
    if (!ballMgr) return;
    auto it = std::find_if(AllBallMgrs.begin(), AllBallMgrs.end(),
                           [&](const Ref<BallManager>& b) { return b.Get() == ballMgr; });
    // A ball that isn't listed is left untouched, neither deactivated nor destroyed.
    if (it == AllBallMgrs.end()) return;
    // Out of the world at once: the object goes at the end of the frame, and until then it
    // would still meet other balls in this frame's remaining physics steps, more of them the
    // lower the frame rate.
    ballMgr->GameObject().SetActive(false);
    GetScene().Destroy(&ballMgr->GameObject());
    AllBallMgrs.erase(it);
}

// The result refers to a member that the next call overwrites; it is empty when there is no draw
// handler.
const RodPositions& AllBallsManager::GetRodPositions() {
    size_t n = 0;
    if (SceneObject* handler = RGOM && RGOM->InGameMgr ? RGOM->InGameMgr->GetCurDrawHandler() : nullptr)
        n = ReadRodActors(*handler, rods_);
    // ReadRodActors only grows the list, so rods left from an earlier call are cut here: three
    // before and one now drops two.
    rods_.resize(n);
    return rods_;
}

size_t AllBallsManager::ReadRodActors(const SceneObject& handler, RodPositions& out) {
    size_t n = 0;
    for (const RodActor* actor : rodActors_.Get(handler)) {
        const std::span<const int> indices = actor->GetSolverIndices();
        const RopeSolver* solver = actor->GetSolver();
        // Skipping doesn't advance n, so loaded rods stay contiguous: if the second of three isn't
        // loaded, the third lands in out[1].
        if (indices.empty() || !solver) continue;  // not loaded into a solver
        const std::span<const glm::vec4> particles = solver->GetPositions();
        if (out.size() <= n) out.emplace_back();
        std::vector<glm::vec3>& list = out[n];
        list.clear();
        for (int i : indices) list.emplace_back(particles[static_cast<size_t>(i)]);
        ++n;
    }
    return n;
}

void AllBallsManager::Update() {
    RemoveFallenBall();
    ShowDebugArrows();
}

void AllBallsManager::FixedUpdate() {
    // Cleared even when no rods follow, so old pushes don't linger as arrows.
    debugPositions_.clear();
    debugDirections_.clear();
    const RodPositions& rods = GetRodPositions();
    // Without any rod particles every ball keeps the target it had.
    if (!rods.empty()) SteerBalls(rods);
}

void AllBallsManager::RemoveFallenBall() {
    // One ball per frame: removing shortens the list being walked.
    for (const Ref<BallManager>& b : AllBallMgrs) {
        BallManager* ball = b.Get();
        if (!ball) continue;
        if (ball->GetTransform().Position().y < FallOutY) {
            RemoveBallMgr(ball);
            return;
        }
    }
}

void AllBallsManager::SteerBalls(const RodPositions& rods) {
    const SteeringParams params = Params();
    steering_.SetRods(rods);
    for (const Ref<BallManager>& b : AllBallMgrs) {
        BallManager* ball = b.Get();
        if (!ball) continue;
        const glm::vec3 pos = ball->GetTransform().Position();
        const SteeringResult r = steering_.Steer(pos, ball->GetBallVelocity(), params);
        if (r.HasPush) {
            debugPositions_.push_back(pos);
            debugDirections_.push_back(r.PushDir);
        }
        ball->SetRBForce(r.Force);
    }
}

void AllBallsManager::ShowDebugArrows() {
    // Hiding all first leaves surplus arrows hidden: after five pushes, a frame with two shows
    // two. It also clears them when the checks below return early.
    for (const Ref<SceneObject>& a : RopeDirDebugGOs)
        if (a) a->SetActive(false);
    if (!Constants::EnableBallsToFollowRope || !RGOM || !RGOM->CurDrawRope) return;
    if (!RopeDirDebugTemplate) return;
    for (size_t k = 0; k < debugPositions_.size(); ++k) {
        // Arrows are pooled across frames; k rises by one, so a single append is enough.
        if (RopeDirDebugGOs.size() < k + 1)
            RopeDirDebugGOs.emplace_back(GetScene().Instantiate(*RopeDirDebugTemplate, &GameObject()));
        SceneObject* arrow = RopeDirDebugGOs[k].Get();
        if (!arrow) continue;
        arrow->SetActive(true);
        const float angle = UnsignedAngle(glm::vec3(1.0f, 0.0f, 0.0f), debugDirections_[k]);
        arrow->GetTransform().SetPositionAndRotation(
            debugPositions_[k], glm::angleAxis(glm::radians(angle), glm::vec3(0.0f, 0.0f, 1.0f)));
    }
}

}  // namespace rc
