#include <gtest/gtest.h>

#include "EffectsFixture.h"
#include "game/effects/FXManager.h"
#include "game/effects/OrvFeedbackTweenAnim.h"
#include "game/effects/TweenAnimationFeedback.h"
#include "game/effects/TweenPathFeedback.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/tween/TweenPath.h"
#include "platform/tween/Tweens.h"

namespace rc::test {
namespace {

// A one-second linear move of x from 0 to 1, halfway through and paused or running as asked.
class TweenFeedback : public ::testing::Test, public EffectsFixture {
protected:
    TweenAnimation* Halfway(bool paused) {
        // Fields are set before the object is enabled: an enabled tween is made on the spot.
        SceneObject* o = GetScene().CreateObject("Moved");
        o->SetActive(false);
        auto* a = o->AddComponent<TweenAnimation>();
        a->Property = TweenProperty::LocalPosition;
        a->From = {0, 0, 0};
        a->To = {1, 0, 0};
        a->Duration = 1.0f;
        a->EaseType = Ease::Linear;
        a->Autoplay = false;
        o->SetActive(true);
        a->Play();
        StepUntil(Now(), 0.5);
        if (paused) a->Pause();
        return a;
    }
    float X(const TweenAnimation* a) { return a->GameObject().GetTransform().LocalPosition().x; }
};

TEST_F(TweenFeedback, EachModePerformsItsOperation) {
    using M = TweenControlMode;
    struct Case {
        M mode;
        bool paused;   // before the play
        float xAfter;  // x a quarter second after the play
        bool playing;  // afterwards
    };
    const Case cases[] = {
        {M::Play, true, 0.75f, true},
        {M::PlayBackwards, false, 0.25f, true},
        {M::PlayForward, true, 0.75f, true},
        {M::Pause, false, 0.5f, false},
        {M::TogglePause, false, 0.5f, false},
        {M::TogglePause, true, 0.75f, true},
        {M::Rewind, false, 0.0f, false},
        {M::Restart, false, 0.25f, true},
        {M::Complete, false, 1.0f, false},
        {M::Kill, false, 0.5f, false},
        {static_cast<M>(9), false, 0.75f, true},  // outside the list: nothing happens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        TweenAnimation* a = Halfway(c.paused);
        auto* f = GetScene().CreateObject("Feedback")->AddComponent<TweenAnimationFeedback>();
        f->TargetTweenAnimation = a;
        f->Mode = c.mode;
        f->Active = false;  // these act whenever they are played
        f->Play({0, 0, 0}, 1.0f);
        StepUntil(Now(), 0.25);
        EXPECT_NEAR(X(a), c.xAfter, 1e-3f);
        EXPECT_EQ(a->IsPlaying(), c.playing);
    }
}

TEST_F(TweenFeedback, PlayingBackwardsStopsAtTheStartAndForwardResumes) {
    TweenAnimation* a = Halfway(false);
    a->PlayBackwards();
    StepUntil(Now(), 1.0);
    EXPECT_FLOAT_EQ(X(a), 0.0f);
    EXPECT_FALSE(a->IsPlaying());
    a->PlayForward();
    StepUntil(Now(), 0.25);
    EXPECT_NEAR(X(a), 0.25f, 1e-3f);
    // From its end a completed tween runs back again.
    a->Complete();
    a->PlayBackwards();
    StepUntil(Now(), 0.25);
    EXPECT_NEAR(X(a), 0.75f, 1e-3f);
}

TEST_F(TweenFeedback, PathFeedbackAndRestartFeedback) {
    SceneObject* o = GetScene().CreateObject("Walker");
    o->SetActive(false);
    auto* path = o->AddComponent<TweenPath>();
    path->Waypoints = {{2, 0, 0}};
    path->Duration = 1.0f;
    path->EaseType = Ease::Linear;
    path->Autoplay = false;
    o->SetActive(true);
    auto* f = GetScene().CreateObject("Feedback")->AddComponent<TweenPathFeedback>();
    f->TargetTweenPath = path;
    f->Mode = TweenControlMode::Restart;
    f->Play({0, 0, 0}, 1.0f);
    StepUntil(Now(), 0.5);
    EXPECT_NEAR(o->GetTransform().LocalPosition().x, 1.0f, 1e-3f);

    // The restart feedback restarts only while Active.
    TweenAnimation* a = Halfway(true);
    auto* restart = GetScene().CreateObject("Restart")->AddComponent<OrvFeedbackTweenAnim>();
    restart->TweenObj = a;
    restart->Active = false;
    restart->Play({0, 0, 0}, 1.0f);
    Step();
    EXPECT_NEAR(X(a), 0.5f, 1e-3f);
    restart->Active = true;
    restart->Play({0, 0, 0}, 1.0f);
    Step();
    EXPECT_LT(X(a), 0.1f);
    EXPECT_TRUE(a->IsPlaying());
}

// The spawner and the cup shake on every ball; a new shake restarts the old one, never adds to it.
TEST_F(TweenFeedback, AShakeRestartsAndSettlesOnTheRestScale) {
    auto* hub = GetScene().CreateObject("FX")->AddComponent<FXManager>();
    SceneObject* body = GetScene().CreateObject("Body");
    const glm::vec3 rest{0.7f, 0.6f, 0.7f};
    body->GetTransform().SetLocalScale(rest);
    Tweens& tweens = engine->Tweening();

    hub->doShakeScale(body->GetTransform(), 0.2f);
    Step(3);
    ASSERT_NE(body->GetTransform().LocalScale(), rest) << "it shakes";
    const glm::vec3 cut = body->GetTransform().LocalScale();
    const double second = Now();
    hub->doShakeScale(body->GetTransform(), 0.2f);
    EXPECT_EQ(body->GetTransform().LocalScale(), cut) << "the running shake stops where it stands";
    EXPECT_EQ(tweens.CountOf(*body), 1) << "one shake at a time";
    // The new shake runs its full 0.4 s from the restart, then the body is back at rest.
    StepUntil(second, 0.4 - kDt);
    EXPECT_EQ(tweens.CountOf(*body), 1);
    StepUntil(second, 0.4 + kDt);
    EXPECT_EQ(tweens.CountOf(*body), 0);
    EXPECT_EQ(body->GetTransform().LocalScale(), rest);
    // However often it is cut short, the body never drifts off its scale or grows.
    for (int i = 0; i < 30; ++i) {
        hub->doShakeScale(body->GetTransform(), 0.3f);
        Step(1 + i % 3);
        const glm::vec3 s = body->GetTransform().LocalScale();
        EXPECT_LT(glm::length(s - rest), glm::length(FXManager::kShakeStrength) + 1e-4f) << i;
    }
    StepUntil(Now(), 0.6);
    EXPECT_EQ(body->GetTransform().LocalScale(), rest);
}

}  // namespace
}  // namespace rc::test
