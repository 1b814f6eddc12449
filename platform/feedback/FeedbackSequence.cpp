/*
 * Gathers the feedbacks under an object and passes play and stop calls on to them. The list is
 * built by Start or by the first play; each play then records its position and intensity, which
 * StopFeedbacks hands out again. Entries are Ref handles, so each walk tests Get() before using
 * one.
 */
#include "platform/feedback/FeedbackSequence.h"

#include <algorithm>

#include "platform/feedback/Feedback.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(FeedbackSequence, "FeedbackSequence") {
    // The cast picks the overload without arguments.
    t.Op("PlayFeedbacks", static_cast<void (FeedbackSequence::*)()>(&FeedbackSequence::PlayFeedbacks))
        .Op("StopFeedbacks", &FeedbackSequence::StopFeedbacks)
        .Op("Initialization", &FeedbackSequence::Initialization);
}

void FeedbackSequence::Start() {
    if (!initialized_) Initialization();
}

void FeedbackSequence::Initialization() {
    // Set first, so a feedback that plays this sequence from its own initialisation does not start
    // another gathering.
    initialized_ = true;
    Feedbacks.clear();
    for (Feedback* f : GameObject().GetComponentsInChildren<Feedback>()) Feedbacks.emplace_back(f);
    for (const Ref<Feedback>& f : Feedbacks)
        if (Feedback* fb = f.Get()) fb->Initialization(this);
}

void FeedbackSequence::PlayFeedbacks() {
    PlayFeedbacks(GetTransform().Position());
}

void FeedbackSequence::PlayFeedbacks(const glm::vec3& position, float intensity, bool /*forceRevert*/) {
    if (!initialized_) Initialization();
    lastPosition_ = position;
    lastIntensity_ = intensity;
    ++playCount_;
    // A feedback may start routines or spawn objects; copy the list so that changes to it during
    // the play do not disturb the walk.
    const std::vector<Ref<Feedback>> list = Feedbacks;
    for (const Ref<Feedback>& f : list) {
        Feedback* fb = f.Get();
        if (fb && fb->IsActiveAndEnabled()) fb->Play(position, intensity);
    }
}

void FeedbackSequence::StopFeedbacks() {
    const std::vector<Ref<Feedback>> list = Feedbacks;
    // Unlike play, this skips the enabled check, so a feedback disabled while running is still
    // stopped.
    for (const Ref<Feedback>& f : list)
        if (Feedback* fb = f.Get()) fb->Stop(lastPosition_, lastIntensity_);
}

float FeedbackSequence::TotalDuration() const {
    // Feedbacks start together, so 0.2 s and 0.5 s give 0.5, not 0.7; an empty list gives 0.
    float longest = 0.0f;
    for (const Ref<Feedback>& f : Feedbacks)
        if (const Feedback* fb = f.Get()) longest = std::max(longest, fb->FeedbackDuration());
    return longest;
}

}  // namespace rc
