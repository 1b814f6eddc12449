/*
 * Drives an animated button with simulated clicks and checks when its bound action runs, when
 * further clicks are locked out and what disabling cancels. ButtonKit places the button on a
 * canvas, binds its click event to a ClickAction that notes the time of each run, and adds a probe
 * that counts pointer input reaching gameplay. ClickAndWait sends press and release in separate
 * frames and then lets real time pass, while the button's own delays run in game time.
 */
#include <gtest/gtest.h>

#include "game/util/AnimatedButton.h"
#include "platform/scene/TypeBuilder.h"
#include "platform/ui/Animator.h"
#include "tests/platform/ui/UiTestKit.h"

namespace rc::test {

/// The action bound to the button's click event; remembers when it ran.
class ClickAction : public Component {
    RC_COMPONENT(ClickAction)
public:
    std::vector<double> at;  // unscaled time of each run
    void Run() { at.push_back(GetScene().GetTime().unscaledTime); }
};
// Registering Run as an operation is what lets ButtonKit find it by name and bind it to the click
// event.
RC_REGISTER(ClickAction, "TestClickAction") {
    t.Op("Run", &ClickAction::Run);
}
RC_REGISTER(PointerProbe, "TestPointerProbe") {}

namespace {

constexpr float kDt = 1.0f / 60.0f;

// The initialisers run in the order of declaration, so object has to stay above the members that
// are fetched from it or added to it.
struct ButtonKit : UiTestKit {
    SceneObject* object = Element("Button", {540, 960}, {220, 220});
    UiImage* image = object->GetComponent<UiImage>();
    Animator* anim = object->AddComponent<Animator>();
    AnimatedButton* button = object->AddComponent<AnimatedButton>();
    ClickAction* action = Scene().CreateObject("Actions")->AddComponent<ClickAction>();
    PointerProbe* probe = Scene().CreateObject("Gameplay")->AddComponent<PointerProbe>();
    glm::vec2 centre = Screen({540, 960});

    ButtonKit() {
        button->ButtonImg = image;
        button->m_onClick.Add(action, action->Type().FindOp("Run"));
        Frame();  // first frame: the button takes its animator
    }
    /// Click through the UI, then let `seconds` of real time pass from the release.
    void ClickAndWait(float seconds, int mouseButton = 0) {
        Press(centre, mouseButton);
        Frame();
        Release(centre, mouseButton);
        Frame();
        // The release frame already counts as one, hence the -1: 0.05 s is three frames, so two
        // more follow.
        Frames(static_cast<int>(std::lround(seconds / kDt)) - 1);
    }
};

TEST(AnimatedButton, AClickRunsTheActionOnceAfterATenthOfASecond) {
    ButtonKit k;
    k.ClickAndWait(0.05f);
    EXPECT_TRUE(k.action->at.empty()) << "not before 0.1 s";
    EXPECT_EQ(k.anim->LastTrigger(), "Pressed");
    EXPECT_TRUE(k.button->blockInput);
    k.Frames(10);
    ASSERT_EQ(k.action->at.size(), 1u);
    EXPECT_EQ(k.probe->downs + k.probe->helds + k.probe->ups, 0) << "the press reached gameplay";
}

TEST(AnimatedButton, TheHalfSecondLockAndTheDelayFollowGameSpeed) {
    struct Case {
        float speed;
        float gap;  // real seconds between the two clicks
        size_t runs;
    } cases[] = {{1, 0.3f, 1}, {1, 0.6f, 2}, {2, 0.3f, 2}, {2, 0.2f, 1}};
    for (const Case& c : cases) {
        ButtonKit k;
        k.Scene().GetTime().timeScale = c.speed;
        const double first = k.Scene().GetTime().unscaledTime + 2 * kDt;  // the release frame
        k.ClickAndWait(c.gap);
        // A full second leaves room for a delayed second action, so the count below is final.
        k.ClickAndWait(1.0f);
        ASSERT_EQ(k.action->at.size(), c.runs) << "speed " << c.speed << " gap " << c.gap;
        // 0.1 s of game time: about six frames at speed 1, half that at speed 2.
        const double delay = k.action->at[0] - first;
        // The action can only run on a frame, so its time may be off by a frame or so.
        EXPECT_NEAR(delay, 0.1 / c.speed, 1.5 * kDt) << "speed " << c.speed;
    }
}

TEST(AnimatedButton, IgnoresRightClicksAndClicksWhileNotInteractable) {
    ButtonKit k;
    k.ClickAndWait(0.5f, 1);
    EXPECT_TRUE(k.action->at.empty());
    EXPECT_EQ(k.anim->TriggerCount(), 0);

    k.button->interactable = false;
    k.ClickAndWait(0.5f);
    EXPECT_TRUE(k.action->at.empty());
    EXPECT_EQ(k.anim->TriggerCount(), 0) << "not even the animation";
    EXPECT_FALSE(k.button->blockInput);
    // The probe has been counting since the kit was built, so this covers the earlier right click
    // as well.
    EXPECT_EQ(k.probe->downs, 0) << "a dead button still keeps the press from gameplay";
}

TEST(AnimatedButton, DisablingDimsAndDropsThePendingActionAndTheLock) {
    ButtonKit k;
    k.ClickAndWait(0.05f);
    // Half of the 0.1 s delay has passed, so the action is still pending here.
    k.button->SetEnabled(false);
    EXPECT_FLOAT_EQ(k.image->Alpha(), 0.5f);
    k.Frames(30);
    EXPECT_TRUE(k.action->at.empty()) << "its routines stop with it";
    k.button->SetEnabled(true);
    EXPECT_FLOAT_EQ(k.image->Alpha(), 1.0f);
    // The lock cannot be left to its routine, which has stopped: the flag would stay set and the
    // button would ignore clicks for good.
    EXPECT_FALSE(k.button->blockInput);
    k.ClickAndWait(0.2f);
    EXPECT_EQ(k.action->at.size(), 1u);
}

TEST(AnimatedButton, ThePressAnimationSqueezesAndRestores) {
    ButtonKit k;
    k.Press(k.centre);
    k.Release(k.centre);
    k.Frames(2);
    float smallest = 1.0f;
    for (int i = 0; i < 20; ++i) {
        k.Frame();
        smallest = std::min(smallest, k.object->GetTransform().LocalScale().x);
    }
    // The scale is sampled once a frame and may miss the very bottom of the squeeze, hence the
    // wide tolerance.
    EXPECT_NEAR(smallest, k.anim->PressedScale, 0.02f);
    EXPECT_EQ(k.object->GetTransform().LocalScale(), glm::vec3(1.0f));
    EXPECT_FALSE(k.anim->IsPlaying());
}

}  // namespace
}  // namespace rc::test
