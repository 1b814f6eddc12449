/*
 * Swaps a renderer's material for another one from a list, in one step or as a blend spread over
 * frames. A play takes the list from PickList, lets DetermineNextIndex choose an entry, and then
 * either sets the material or starts TransitionMaterial as a routine. _currentIndex carries the
 * position from one play to the next, so initialization has to set it before the first play. A
 * stop reaches the running routine through the flag that both hold.
 */
#include "game/effects/OrvFeedbackColorManagerMaterialChange.h"

#include <algorithm>

#include "game/effects/ColorsManager.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/render/MaterialAsset.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/CurveField.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(OrvFeedbackColorManagerMaterialChange, "OrvFeedbackColorManagerMaterialChange") {
    t.Inherit<Feedback>()
        .Field("TargetRenderer", &OrvFeedbackColorManagerMaterialChange::TargetRenderer)
        .Field("Method", &OrvFeedbackColorManagerMaterialChange::Method)
        .Field("Loop", &OrvFeedbackColorManagerMaterialChange::Loop)
        .Field("AlwaysNewMaterial", &OrvFeedbackColorManagerMaterialChange::AlwaysNewMaterial)
        .Field("InitialIndex", &OrvFeedbackColorManagerMaterialChange::InitialIndex)
        .Field("Materials", &OrvFeedbackColorManagerMaterialChange::Materials)
        .Field("InterpolateTransition", &OrvFeedbackColorManagerMaterialChange::InterpolateTransition)
        .Field("TransitionDuration", &OrvFeedbackColorManagerMaterialChange::TransitionDuration)
        .Field("TransitionCurve", &OrvFeedbackColorManagerMaterialChange::TransitionCurve)
        .Field("colorsManager", &OrvFeedbackColorManagerMaterialChange::colorsManager)
        .Field("customColorSet", &OrvFeedbackColorManagerMaterialChange::customColorSet);
}

float OrvFeedbackColorManagerMaterialChange::FeedbackDuration() const {
    return InterpolateTransition ? TransitionDuration : 0.0f;
}

void OrvFeedbackColorManagerMaterialChange::SetFeedbackDuration(float seconds) {
    // Without a blend the swap takes no time, so a new duration is ignored rather than kept for
    // later.
    if (InterpolateTransition) TransitionDuration = seconds;
}

float OrvFeedbackColorManagerMaterialChange::GetTime() const {
    const Time& time = GetScene().GetTime();
    return static_cast<float>(UnscaledTime ? time.unscaledTime : time.time);
}

float OrvFeedbackColorManagerMaterialChange::GetDeltaTime() const {
    const Time& time = GetScene().GetTime();
    return UnscaledTime ? time.unscaledDeltaTime : time.deltaTime;
}

void OrvFeedbackColorManagerMaterialChange::CustomInitialization(FeedbackSequence*) {
    _currentIndex = InitialIndex;
    // A palette that was already assigned wins; the scene's shared one only fills the gap.
    if (!colorsManager) colorsManager = ColorsManager::cm(GetScene());
}

const std::vector<std::shared_ptr<const Material>>& OrvFeedbackColorManagerMaterialChange::PickList() const {
    // The palette's list itself, not a copy: materials added to it are picked too.
    if (!customColorSet)
        if (const ColorsManager* palette = colorsManager.Get()) return palette->MaterialsList;
    // Also the fallback when customColorSet is off but there is no palette.
    return Materials;
}

int OrvFeedbackColorManagerMaterialChange::DetermineNextIndex() {
    const int n = static_cast<int>(PickList().size());
    switch (Method) {
        case Methods::Sequential:
            // The step comes before the pick, so InitialIndex itself is not the first one shown:
            // from 0 in a list of three, looping plays give 1, 2, 0. Without Loop the index runs
            // past the end, and CustomPlayFeedback refuses it with an error.
            ++_currentIndex;
            if (_currentIndex < n) return _currentIndex;
            if (Loop) _currentIndex = 0;
            return _currentIndex;
        case Methods::Random: {
            Random* looks = GetScene().System<EffectsRandom>();
            Random& rng = looks ? *looks : Require<Random>();
            int k = rng.Range(0, n);
            // With a single material every draw repeats the current one, so the redraw would never
            // end.
            if (AlwaysNewMaterial && n > 1)
                while (k == _currentIndex) k = rng.Range(0, n);
            _currentIndex = k;
            return k;
        }
        case Methods::Single:
            return 0;
    }
    return 0;
}

// Acts whether or not the Active flag is on.
void OrvFeedbackColorManagerMaterialChange::CustomPlayFeedback(const glm::vec3&, float) {
    const std::string prefix = "[MaterialSwapper on " + GameObject().Name() + "] ";
    const auto& list = PickList();
    if (list.empty()) {
        GetLog().Error(prefix + "The Materials array is empty.");
        return;
    }
    const int i = DetermineNextIndex();
    // Catches a negative index, one past the end, and an empty slot in the list.
    if (i < 0 || i >= static_cast<int>(list.size()) || !list[static_cast<size_t>(i)]) {
        GetLog().Error(prefix + "Attempting to switch to a null material.");
        return;
    }
    // A copy of the pointer, not a reference into the list: it keeps the material alive for the
    // whole blend even if the list changes meanwhile.
    const std::shared_ptr<const Material> next = list[static_cast<size_t>(i)];
    MeshRenderer* renderer = TargetRenderer.Get();
    if (!renderer) return;
    if (InterpolateTransition) {
        // The flag must exist before the routine starts, since TransitionMaterial takes its own
        // copy of it on entry.
        _blendRoutine = std::make_shared<bool>(false);
        StartRoutine(TransitionMaterial(nullptr, next));
    } else {
        renderer->SetSharedMaterial(next);
    }
}

Routine OrvFeedbackColorManagerMaterialChange::TransitionMaterial(
    std::shared_ptr<const Material>, std::shared_ptr<const Material> newMaterial) {
    // The blend starts from the renderer's own material and writes into it, so each frame moves on
    // from where the material stands now (two blends at once both pull on the same material).
    const std::shared_ptr<bool> stopped = _blendRoutine;
    _startedAt = GetTime();
    // Capturing newMaterial by reference holds across frames because the by-value parameter lives
    // in the coroutine's frame. The renderer is looked up again on each call, as it may be gone by
    // then.
    auto blend = [&](float f) {
        if (MeshRenderer* renderer = TargetRenderer.Get()) {
            Material& own = renderer->GetMaterial();
            // Source and destination are the same material, so the factors compound: for a
            // linearly mixed value, 0.1 and then 0.2 leave 0.9 * 0.8 = 0.72 of the starting look.
            own.Blend(own, *newMaterial, f);
        }
    };
    // A duration of zero skips the loop, so the division below never sees it and only the final
    // blend runs.
    while (GetTime() - _startedAt < TransitionDuration) {
        // Checked after each resume and before writing, so a stopped blend leaves the material as
        // it stands.
        if (stopped && *stopped) co_return;
        const float p = std::clamp((GetTime() - _startedAt) / TransitionDuration, 0.0f, 1.0f);
        blend(TransitionCurve.Evaluate(p));
        co_await NextFrame{};
    }
    if (stopped && *stopped) co_return;
    // Frames rarely land exactly on the duration, so the end of the curve is applied separately.
    blend(TransitionCurve.Evaluate(1.0f));
    if (stopped) *stopped = true;  // ended by itself
}

// Sets the flag before letting go of it: the routine still holds its own copy and sees the change
// when it next resumes, while IsBlending turns false at once.
void OrvFeedbackColorManagerMaterialChange::CustomStopFeedback(const glm::vec3&, float) {
    if (Active && _blendRoutine) {
        *_blendRoutine = true;
        _blendRoutine.reset();
    }
}

}  // namespace rc
