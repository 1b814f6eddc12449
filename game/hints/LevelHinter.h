#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/AnimationCurve.h"
#include "platform/scene/Reflect.h"

namespace rc {

class HintDrawer;

/// The level's prepared solution strokes and their playback. Once shown, a hand pointer glides to
/// the start of each ready line and travels along it while the line's points pop in behind it,
/// over a darkness tint; the lines repeat until the hint is hidden. Nothing in play reads it.
class LevelHinter : public Component {
    RC_COMPONENT(LevelHinter)
public:
    bool m_HintBeingShown = false;
    bool StopHint = false;
    float PerPointDuration = 0.1f;  ///< base dwell per point, game seconds
    Ref<SceneObject> HandPointer;
    Ref<SceneObject> DarknessTint;  ///< optional; shown exactly while the hint plays
    std::vector<Ref<HintDrawer>> HintDrawerPerRope;
    AnimationCurve SpeedCurve = AnimationCurve::Constant(1.0f);  ///< dwell factor over a line's progress
    float PerRopeDuration = 1.0f;

    /// Closer than this to a line's first point, the hand's approach is over.
    static constexpr float kApproachReach = 0.1f;
    /// The approach gives up after this many game seconds.
    static constexpr float kApproachLimit = 2.0f;

    /// True while playback runs; keeps the tint's active state in step.
    bool HintBeingShown();
    void SetHintBeingShown(bool shown);

    /// Start playback from the next frame on (nothing changes while it already shows).
    void ShowHint();
    /// Stop playback and hide the hand, the tint and every point.
    void HideHint();
    /// True from ShowHint until HideHint.
    bool HintRequested() const { return !StopHint; }
    /// Add a new empty line, first among this object's children (an edit-time set-up).
    void SpawnNewRopeHintDrawer();
    /// Start playback when it is asked for and not running.
    void DrawHint();

    /// The first ready line (listed or below this object), or nullptr.
    HintDrawer* FirstReadyLine() const;

    void Awake() override;
    void Update() override { DrawHint(); }

private:
    Routine PlayHints();
    Routine HideHintCo();
    void PunchScale(SceneObject& o, float strength);
    // A routine that outlived a HideHint ends at its next check even when the hint was shown again.
    bool Stopped(uint32_t run) const { return StopHint || run != run_; }

    uint32_t run_ = 0;
    glm::vec3 handRestScale_{1.0f};
};

}  // namespace rc
