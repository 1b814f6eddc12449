#pragma once
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "game/balls/AllBallsManager.h"
#include "game/balls/BallCollectorManager.h"
#include "game/balls/BallInactiveManager.h"
#include "game/balls/BallKillBoxManager.h"
#include "game/balls/BallManager.h"
#include "game/balls/BallSpawnerManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/app/Engine.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/rope/RodActor.h"
#include "platform/rope/RopeSolver.h"

namespace rc::test {

/// A small headless world for the balls: an engine on the build's assets with physics, a hub
/// holding the ball template, the registry, and helpers that build level pieces directly.
class BallsWorld {
public:
    /// Frames of `dt` unscaled seconds (1/32 keeps game times exact in binary).
    explicit BallsWorld(float dt = 1.0f / 32.0f);
    ~BallsWorld();

    Engine& GetEngine() { return *engine_; }
    Scene& GetScene() { return engine_->GetScene(); }
    /// Game time now.
    double Now() { return GetScene().GetTime().time; }
    /// Run frames.
    void Step(int frames = 1);

    RefGOManager* Hub = nullptr;
    AllBallsManager* Registry = nullptr;
    /// The level object the pieces below are placed under.
    SceneObject* Level = nullptr;
    /// The drawing handler's solver (after AddDrawHandler).
    RopeSolver* Solver = nullptr;

    /// A spawner at a position, wired to the round.
    BallSpawnerManager* AddSpawner(int count, glm::vec3 position = {0, 0, 0});
    /// A cup: a box trigger with a world label below it, wired with a target.
    BallCollectorManager* AddCup(int target, glm::vec3 position, glm::vec3 size);
    /// The game's cup template (walls, glass, liquid, label) at a position, wired with a target.
    BallCollectorManager* AddShippedCup(int target, glm::vec3 position);
    /// A kill volume: a box trigger, wired to the round.
    BallKillBoxManager* AddKillBox(glm::vec3 position, glm::vec3 size);
    /// A static box (floor or obstacle).
    SceneObject* AddBox(glm::vec3 position, glm::vec3 size);
    /// A dynamic box that is not a ball.
    SceneObject* AddLooseBox(glm::vec3 position, glm::vec3 size);
    /// A dormant ball (the ball template with BallInactiveManager), frozen by its Init.
    BallInactiveManager* AddDormantBall(glm::vec3 position);
    /// A ball of the template that the registry does not know (no Init).
    BallManager* AddStrayBall(glm::vec3 position);
    /// The round's drawing handler with a rope solver below it, reached through InGameMgr.
    SceneObject* AddDrawHandler();
    /// A rod actor under the handler's solver with one particle per point (not simulated).
    RodActor* AddRod(const std::vector<glm::vec3>& points);
    /// Run frames until the predicate holds (at most maxFrames); true when it held.
    template <class Pred>
    bool StepUntil(Pred&& pred, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            Step();
        }
        return pred();
    }

private:
    float dt_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<PhysicsSystem> physics_;  // when the engine has none of its own
};

}  // namespace rc::test
