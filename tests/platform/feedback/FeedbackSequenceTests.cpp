/*
 * Plays a FeedbackSequence over a small tree of objects and compares the exact order of calls its
 * feedbacks receive. Each feedback is a NoteFeedback that appends a line to one shared list, so
 * the order across objects can be seen as well as the arguments. The tree mixes enabled, disabled,
 * inactive and unrelated objects to show which of them a sequence reaches.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/Engine.h"
#include "platform/feedback/Feedback.h"
#include "platform/feedback/FeedbackSequence.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

// A feedback that writes down what it was called with.
class NoteFeedback : public Feedback {
    RC_COMPONENT(NoteFeedback)
public:
    // Borrowed from the test and used without a null check, so it must be set before the sequence
    // first plays.
    std::vector<std::string>* notes = nullptr;
    std::string name;
    float duration = 0.0f;
    float FeedbackDuration() const override { return duration; }

protected:
    void CustomInitialization(FeedbackSequence*) override { notes->push_back("init " + name); }
    void CustomPlayFeedback(const glm::vec3& p, float intensity) override {
        // Only x and the intensity are noted, cut to whole numbers, so tests should use whole
        // values.
        notes->push_back(name + " at " + std::to_string(int(p.x)) + " x" + std::to_string(int(intensity)));
    }
    void CustomStopFeedback(const glm::vec3&, float) override { notes->push_back("stop " + name); }
};

RC_REGISTER(NoteFeedback, "NoteFeedback") {
    t.Inherit<Feedback>();
}

namespace {

TEST(FeedbackSequence, PlaysItsEnabledFeedbacksInHierarchyOrderAtThePosition) {
    Engine engine(EngineOptions{});
    Scene& scene = engine.GetScene();
    std::vector<std::string> notes;
    SceneObject* root = scene.CreateObject("Sequence");
    // Differs from the 2 passed to the first play, so the notes tell which position was used.
    root->GetTransform().SetPosition({4, 0, 0});
    auto* sequence = root->AddComponent<FeedbackSequence>();
    auto note = [&](SceneObject* o, const char* name, float duration = 0.0f) {
        auto* f = o->AddComponent<NoteFeedback>();
        f->notes = &notes;
        f->name = name;
        f->duration = duration;
        return f;
    };
    note(root, "a");
    SceneObject* child = scene.CreateObject("Child", root);
    note(child, "b", 0.7f);
    note(scene.CreateObject("Grandchild", child), "c");
    note(scene.CreateObject("Off", root), "off")->SetEnabled(false);
    SceneObject* hidden = scene.CreateObject("Hidden", root);
    note(hidden, "hidden");
    hidden->SetActive(false);
    note(scene.CreateObject("Elsewhere"), "elsewhere");

    sequence->PlayFeedbacks({2, 0, 0}, 3.0f);
    // The first play initializes the feedbacks before any of them plays. The disabled one is
    // initialized but not played; the one on an inactive object and the one outside the tree get
    // nothing.
    EXPECT_EQ(notes, (std::vector<std::string>{"init a", "init b", "init c", "init off", "a at 2 x3",
                                               "b at 2 x3", "c at 2 x3"}));
    EXPECT_FLOAT_EQ(sequence->TotalDuration(), 0.7f);
    notes.clear();
    sequence->PlayFeedbacks();  // from data: at its own position, full intensity
    sequence->StopFeedbacks();
    // No second round of "init" appears. Stopping reaches the disabled feedback too, but not the
    // one on the inactive object.
    EXPECT_EQ(notes, (std::vector<std::string>{"a at 4 x1", "b at 4 x1", "c at 4 x1", "stop a", "stop b",
                                               "stop c", "stop off"}));
    EXPECT_EQ(sequence->PlayCount(), 2);
}

}  // namespace
}  // namespace rc
