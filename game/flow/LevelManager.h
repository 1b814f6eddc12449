#pragma once
#include <cstdint>
#include <memory>

#include "platform/scene/Reflect.h"

namespace rc {

class RefGOManager;
class BallSpawnerManager;
class BallCollectorManager;
class Template;

/// The root component of every level: wires the level's managers to the hub and, on every
/// physics step, tests whether the round is won or lost.
class LevelManager : public Component {
    RC_COMPONENT(LevelManager)
public:
    int32_t TargetCollectCt = 20;
    /// The drawing handler of this level (a rope handler in rope levels); empty: the hub's rod
    /// handler.
    std::shared_ptr<const Template> DrawHandlerTemplate;
    Ref<RefGOManager> RGOM;
    Ref<BallSpawnerManager> BallSpawnerMgr;
    Ref<BallCollectorManager> BallCollectorMgr;

    /// Store the hub and hand it to the level's spawner, cup and kill volumes.
    void Init(RefGOManager* rgom);
    /// Start the level's spawner.
    void StartDropping();
    /// How long play must stay quiet before a round short of its target is lost, in game time.
    static constexpr float StuckDuration = 3.0f;
    /// Balls slower than this (units per second) count as stuck.
    static constexpr float StuckSpeed = 0.3f;
    /// Balls can keep moving for ever with no way into the cup (a cupped rod that the steering
    /// pushes them round in): once spawning is done and no ball has entered the cup for this long,
    /// in game time, the round is lost however the balls move.
    static constexpr float GiveUpDuration = 10.0f;

    /// The win test: spawning done, cup holds the target, cup settled.
    bool IsWon() const;
    /// The loss test: spawning done, cup below the target, and for StuckDuration no ball has
    /// entered the cup and none in play has moved faster than StuckSpeed (or none is left), or
    /// for GiveUpDuration no ball has entered the cup at all.
    bool IsLost() const;
    BallSpawnerManager* GetBallsSpawnerManager() const;
    BallCollectorManager* GetBallsCollectorManager() const;

    void FixedUpdate() override;

private:
    /// Game time of the last physics step.
    float Now() const;
    /// Restart the quiet time while balls are still coming or one of them still moves.
    void TrackQuiet();

    float quietSince_ = 0.0f;
    float lastEntry_ = 0.0f;  // the last ball into the cup, or the end of spawning if later
};

}  // namespace rc
