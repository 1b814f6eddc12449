#pragma once
#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

class FeedbackSequence;

/// One effect of a feedback sequence: a particle burst, a tween, a pulse. The sequence that owns it
/// calls its hooks; what the Active flag means is the feedback's own business (some skip their work
/// while it is off, some act whenever they are played).
class Feedback : public Component {
    RC_COMPONENT(Feedback)
public:
    bool Active = true;
    /// Timing: the feedback runs on unscaled time instead of game time.
    bool UnscaledTime = false;

    /// Prepare for play; the sequence calls it once when it is initialised.
    void Initialization(FeedbackSequence* owner);
    /// Play at a world position with an intensity.
    void Play(const glm::vec3& position, float intensity);
    /// Stop what is running (the sequence was stopped).
    void Stop(const glm::vec3& position, float intensity);
    /// Seconds this feedback takes once played (0: instantaneous).
    virtual float FeedbackDuration() const { return duration_; }
    /// Set from outside (the sequence's timing); feedbacks may keep or ignore it.
    virtual void SetFeedbackDuration(float seconds) { duration_ = seconds; }
    /// The sequence this feedback was initialised by (nullptr before).
    FeedbackSequence* Owner() const { return owner_; }

protected:
    virtual void CustomInitialization(FeedbackSequence*) {}
    virtual void CustomPlayFeedback(const glm::vec3& position, float intensity) = 0;
    virtual void CustomStopFeedback(const glm::vec3&, float) {}

private:
    FeedbackSequence* owner_ = nullptr;
    float duration_ = 0.0f;
};

}  // namespace rc
