#pragma once
#include <cstdint>

#include "platform/scene/Reflect.h"

namespace rc {

class RefGOManager;

enum class BallSpawnerState : int32_t { Unknown = -1, Idle = 0, Spawning = 1, Done = 2 };

/// The level's ball spawner: once the drop starts it releases its balls one at a time on the
/// physics step, SpawnGap of game time apart (and at most one per frame, so a long frame does
/// not let a burst out), each a little to the side of the spawner, and reports when it has
/// released them all. Its clock is the physics clock, so the rhythm is the same at any frame
/// rate.
class BallSpawnerManager : public Component {
    RC_COMPONENT(BallSpawnerManager)
public:
    int32_t TargetSpawnCt = 30;
    Ref<RefGOManager> RGOM;
    BallSpawnerState CurBallSpawnerState = BallSpawnerState::Unknown;
    float LastSpawnTime = 0.0f;
    int32_t CurSpawnCt = 0;
    static constexpr float SpawnGap = 0.1f;
    static constexpr float PosOffset = 0.25f;
    Ref<SceneObject> SpawnerMeshTransform;

    /// Wire the spawner to the round and wait for the drop.
    void Init(RefGOManager* rgom);
    /// Begin releasing balls (a second call while spawning changes nothing).
    void StartSpawning();
    /// True once every ball of the round has been released.
    bool IsFinishedSpawning() const { return CurBallSpawnerState == BallSpawnerState::Done; }
    /// State change; a set to the current state does nothing.
    void SetCurBallSpawnerState(BallSpawnerState newState);

    void FixedUpdate() override;

private:
    /// Game time of the last physics step.
    float Now() const;
    uint64_t lastReleaseFrame_ = 0;  // frame of the last release (0: none yet)
};

}  // namespace rc

RC_ENUM_NAMES(rc::BallSpawnerState, {{"Unknown", rc::BallSpawnerState::Unknown},
                                     {"Idle", rc::BallSpawnerState::Idle},
                                     {"Spawning", rc::BallSpawnerState::Spawning},
                                     {"Done", rc::BallSpawnerState::Done}});
