#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

class Feedback;

/// A list of feedbacks played together at a world position: every feedback on this object and its
/// active descendants, in hierarchy order, gathered when the sequence is initialised (on its first
/// frame, or by its first play, whichever comes first).
class FeedbackSequence : public Component {
    RC_COMPONENT(FeedbackSequence)
public:
    /// The feedbacks played, in order (filled by Initialization).
    std::vector<Ref<Feedback>> Feedbacks;

    /// Gather the feedbacks and initialise each one; later calls gather again.
    void Initialization();
    /// Play at this object's own position with intensity 1 (for data and UI events).
    void PlayFeedbacks();
    /// Play every enabled feedback with this position and intensity. Reverting is not supported:
    /// `forceRevert` is accepted for callers that pass it and changes nothing.
    void PlayFeedbacks(const glm::vec3& position, float intensity = 1.0f, bool forceRevert = false);
    /// Stop every feedback.
    void StopFeedbacks();
    /// The longest duration among the feedbacks.
    float TotalDuration() const;
    /// Plays so far.
    int PlayCount() const { return playCount_; }
    /// True once Initialization ran.
    bool IsInitialized() const { return initialized_; }

    void Start() override;

private:
    glm::vec3 lastPosition_{0.0f};
    float lastIntensity_ = 1.0f;
    int playCount_ = 0;
    bool initialized_ = false;
};

}  // namespace rc
