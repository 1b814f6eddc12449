#pragma once
#include <memory>
#include <vector>

#include "platform/core/AnimationCurve.h"
#include "platform/feedback/Feedback.h"

namespace rc {

class ColorsManager;
class Material;
class MeshRenderer;

/// Gives a renderer the next material of a list (the palette's materials, or its own once
/// customColorSet is on), at once or blended over TransitionDuration along TransitionCurve.
class OrvFeedbackColorManagerMaterialChange : public Feedback {
    RC_COMPONENT(OrvFeedbackColorManagerMaterialChange)
public:
    enum class Methods { Sequential = 0, Random = 1, Single = 2 };

    Ref<MeshRenderer> TargetRenderer;
    Methods Method = Methods::Sequential;
    bool Loop = true;
    bool AlwaysNewMaterial = true;
    int InitialIndex = 0;
    std::vector<std::shared_ptr<const Material>> Materials;
    bool InterpolateTransition = false;
    float TransitionDuration = 1.0f;
    AnimationCurve TransitionCurve = AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    int _currentIndex = 0;
    float _startedAt = 0.0f;
    Ref<ColorsManager> colorsManager;
    bool customColorSet = false;

    float FeedbackDuration() const override;
    void SetFeedbackDuration(float seconds) override;
    /// The current time: unscaled when the feedback's timing says so, else game time.
    virtual float GetTime() const;
    /// The frame's delta on the same clock.
    virtual float GetDeltaTime() const;
    /// The blend routine: moves the renderer's own material toward newMaterial each frame.
    virtual Routine TransitionMaterial(std::shared_ptr<const Material> originalMaterial,
                                       std::shared_ptr<const Material> newMaterial);
    /// Index of the material to show next (moves _currentIndex, except in Single).
    virtual int DetermineNextIndex();
    /// The list picked from: the palette's own list until customColorSet is on.
    const std::vector<std::shared_ptr<const Material>>& PickList() const;
    /// True while the latest blend runs.
    bool IsBlending() const { return _blendRoutine && !*_blendRoutine; }

protected:
    void CustomInitialization(FeedbackSequence* owner) override;
    void CustomPlayFeedback(const glm::vec3& position, float intensity) override;
    void CustomStopFeedback(const glm::vec3& position, float intensity) override;

private:
    // The latest blend: a flag it reads every frame, set to stop it. Each blend has its own.
    std::shared_ptr<bool> _blendRoutine;
};

}  // namespace rc

#include "platform/scene/EnumNames.h"
RC_ENUM_NAMES(rc::OrvFeedbackColorManagerMaterialChange::Methods,
              {{"Sequential", rc::OrvFeedbackColorManagerMaterialChange::Methods::Sequential},
               {"Random", rc::OrvFeedbackColorManagerMaterialChange::Methods::Random},
               {"Single", rc::OrvFeedbackColorManagerMaterialChange::Methods::Single}});
