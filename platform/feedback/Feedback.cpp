/*
 * Registers the fields common to feedbacks and forwards the public calls to the virtual hooks.
 */
#include "platform/feedback/Feedback.h"

#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(Feedback, "Feedback") {
    t.Field("Active", &Feedback::Active).Field("UnscaledTime", &Feedback::UnscaledTime);
}

void Feedback::Initialization(FeedbackSequence* owner) {
    // Stored before the hook runs, so CustomInitialization can already use Owner().
    owner_ = owner;
    CustomInitialization(owner);
}

void Feedback::Play(const glm::vec3& position, float intensity) {
    CustomPlayFeedback(position, intensity);
}

void Feedback::Stop(const glm::vec3& position, float intensity) {
    CustomStopFeedback(position, intensity);
}

}  // namespace rc
