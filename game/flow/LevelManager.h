#pragma once
#include <cstdint>

#include "platform/scene/Reflect.h"

namespace rc {

class RefGOManager;
class BallSpawnerManager;
class BallCollectorManager;

/// The root component of every level: wires the level's managers to the hub and tests the
/// win every frame.
class LevelManager : public Component {
    RC_COMPONENT(LevelManager)
public:
    int32_t TargetCollectCt = 20;
    Ref<RefGOManager> RGOM;
    Ref<BallSpawnerManager> BallSpawnerMgr;
    Ref<BallCollectorManager> BallCollectorMgr;

    /// Store the hub and hand it to the level's spawner, cup and kill volumes.
    void Init(RefGOManager* rgom);
    /// Start the level's spawner.
    void StartDropping();
    /// The win test: spawning done, cup holds the target, cup settled.
    bool IsWon() const;
    BallSpawnerManager* GetBallsSpawnerManager() const;
    BallCollectorManager* GetBallsCollectorManager() const;

    void Update() override;
};

}  // namespace rc
