#pragma once
#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

class RefGOManager;
class TextLabel;

/// The level's cup: counts every ball entering its trigger volume, shows the count against
/// the target on its label (colour moving from the start to the reached colour), removes
/// the ball, and tells the win test when collecting has settled.
class BallCollectorManager : public Component {
    RC_COMPONENT(BallCollectorManager)
public:
    Ref<RefGOManager> RGOM;
    int32_t TargetCollectCt = 20;
    int32_t CollectBallCt = 0;
    Ref<TextLabel> CurTextLabel;
    float LastCollectTime = 0.0f;
    static constexpr float CollectCompleteDuration = 2.0f;
    Ref<SceneObject> beerCupMesh;

    /// Wire the cup to the round with the level's target and show 0 of it.
    void Init(RefGOManager* rgom, int targetCollectCt);
    /// Refresh the label's text and colour from the count.
    void UpdateCollectBallCt();
    /// Balls counted so far.
    int GetCollectBallCt() const { return CollectBallCt; }
    /// True once no ball has been counted for longer than CollectCompleteDuration.
    bool IsFinishedCollecting() const;
    /// The label text for a count and target ("10|20").
    static std::string LabelText(int count, int target);
    /// The label colour for a count and target: start blended toward reached by the share of
    /// the target reached (clamped), in lightness, chroma and hue so it stays bright.
    static glm::vec4 LabelColor(int count, int target, const glm::vec4& startCol,
                                const glm::vec4& reachedCol);

    void OnTriggerEnter(Collider& other) override;

private:
    /// Game time of the last physics step: balls enter on the step, so the settle time is
    /// measured on that clock at any frame rate.
    float Now() const;
};

}  // namespace rc
