#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/balls/RodSteering.h"
#include "platform/scene/CachedSearch.h"
#include "platform/scene/Reflect.h"

namespace rc {

class Template;
class RefGOManager;
class BallManager;
class RodActor;

/// The ball registry: creates the spawner's balls under its own object, registers woken
/// dormant balls, removes collected, destroyed and fallen balls, and on every physics step
/// pushes each ball along the nearest drawn rod within reach.
class AllBallsManager : public Component {
    RC_COMPONENT(AllBallsManager)
public:
    Ref<RefGOManager> RGOM;
    std::shared_ptr<const Template> RopeDirDebugTemplate;
    float DetectionGap = 1.0f;
    glm::vec3 OffsetDir{0.0f, 1.0f, 0.0f};
    float BallSlideForceMag = 20.0f;
    std::vector<Ref<BallManager>> AllBallMgrs;
    int32_t BallNameIdx = 0;
    std::vector<Ref<SceneObject>> RopeDirDebugGOs;

    /// Balls fall out of the world below this height.
    static constexpr float FallOutY = -100.0f;

    /// Forget the last round: reset the name counter and destroy every registered ball.
    void StartNewGame();
    /// Create, initialise and register one ball at a world position.
    BallManager* SpawnPlayerBall(const glm::vec3& spawnPos);
    /// Register a ball unless it is missing or registered already.
    void IncludeBallMgr(BallManager* ballMgr);
    /// Destroy a registered ball's object and unregister it; others are ignored.
    void RemoveBallMgr(BallManager* ballMgr);
    /// True when the ball is registered.
    bool IsRegistered(const BallManager* ballMgr) const;
    /// Particle positions of every loaded rod below the round's drawing handler.
    const RodPositions& GetRodPositions();
    /// The steering tuning as set on this component.
    SteeringParams Params() const { return {DetectionGap, OffsetDir, BallSlideForceMag}; }
    /// Name of the n-th ball of a round ("Ball_001", "Ball_1000").
    static std::string BallName(int n);
    /// Unsigned angle in degrees between two directions (0 when either is near zero).
    static float UnsignedAngle(const glm::vec3& a, const glm::vec3& b);

    /// Floor test and debug arrows.
    void Update() override;
    /// Steering: rods and balls only move on physics steps, so it runs once per step.
    void FixedUpdate() override;

private:
    void RemoveFallenBall();
    void SteerBalls(const RodPositions& rods);
    void ShowDebugArrows();
    /// Write the particle positions of every loaded rod actor on or below the handler to out
    /// (reusing its lists); returns the number of lists filled.
    size_t ReadRodActors(const SceneObject& handler, RodPositions& out);

    RodPositions rods_;                 // reused every frame
    CachedSearch<RodActor> rodActors_;  // the handler's rod actors, walked again on changes
    RodSteering steering_;
    std::vector<glm::vec3> debugPositions_;
    std::vector<glm::vec3> debugDirections_;
};

}  // namespace rc
