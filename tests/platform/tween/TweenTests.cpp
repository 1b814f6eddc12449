/*
 * Checks tweens by running a real engine at 60 frames a second and reading the target between
 * frames. A test builds a TweenKit, starts tweens through the Tweens library or a component,
 * advances time with Run and looks at the transform or image alpha. Values in mid-flight are
 * compared with a small tolerance, mostly against what linear easing predicts, while end values
 * are compared exactly, because a finished tween has to land on its target.
 */
#include <gtest/gtest.h>

#include "platform/app/Engine.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/tween/TweenPath.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/UiImage.h"

namespace rc::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// The order of the members matters: the engine is built first, and the reference and pointers
// below are taken from it.
struct TweenKit {
    Engine engine{EngineOptions{}};
    Tweens& tweens = engine.Tweening();
    SceneObject* obj = engine.GetScene().CreateObject("Target");
    Transform& tr = obj->GetTransform();

    void Run(float seconds) {
        // Rounds to whole frames, so 0.25 s gives 15 and 0.05 s gives 3; plain truncation could
        // drop a frame when the division lands just below a whole number.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kDt)); i < n; ++i) engine.Frame(kDt);
    }
};

float Gap(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(a - b);
}

TEST(TweenLibrary, EveryEngineHasOneReachableFromItsScene) {
    TweenKit k;
    EXPECT_EQ(k.engine.GetScene().System<Tweens>(), &k.tweens);
}

TEST(TweenPunch, OscillatesAndSettlesOnTheStartValue) {
    struct Case {
        glm::vec3 strength;
        float duration;
        int vibrato;
        float elasticity;
    } cases[] = {{{0.1f, 0.1f, 0.1f}, 0.2f, 10, 1.0f},
                 {{0.2f, 0.2f, 0.2f}, 0.2f, 10, 1.0f},
                 {{0.5f, 0.0f, 0.3f}, 0.7f, 10, 0.5f},
                 {{0.3f, 0.3f, 0.3f}, 1.0f, 4, 0.0f}};
    for (const Case& c : cases) {
        TweenKit k;
        const glm::vec3 start(1.5f, 2.0f, 0.75f);
        k.tr.SetLocalScale(start);
        k.tweens.PunchScale(k.tr, c.strength, c.duration, c.vibrato, c.elasticity);
        float widest = 0.0f, belowStart = 0.0f;
        // Runs some six frames past the duration, so the punch is over before the exact comparison
        // below.
        for (float t = 0.0f; t < c.duration + 0.1f; t += kDt) {
            k.engine.Frame(kDt);
            const glm::vec3 d = k.tr.LocalScale() - start;
            widest = std::max(widest, glm::length(d));
            // The offset projected on the punch direction and negated: it grows only when the
            // scale swings to the far side of the start.
            belowStart = std::max(belowStart, -glm::dot(d, glm::normalize(c.strength)));
        }
        EXPECT_EQ(k.tr.LocalScale(), start) << "duration " << c.duration;
        // The peak must come close to the full strength without passing it: for 0.1 on each axis
        // the length is 0.173, so the widest offset has to lie between about 0.139 and 0.173.
        EXPECT_GT(widest, 0.8f * glm::length(c.strength));
        EXPECT_LE(widest, glm::length(c.strength) + 1e-4f);
        if (c.elasticity == 0.0f) {
            EXPECT_LT(belowStart, 1e-4f) << "no swing past the start without elasticity";
        }
        EXPECT_EQ(k.tweens.Count(), 0u);
    }
}

TEST(TweenPunch, APunchOverARunningOneDoesNotDrift) {
    TweenKit k;
    k.tweens.PunchScale(k.tr, glm::vec3(0.3f), 0.2f);
    k.Run(0.05f);
    // Starts three frames into the first punch, while the scale is displaced. Taking that
    // displaced scale as the new start would leave the object off 1 at the end.
    k.tweens.PunchScale(k.tr, glm::vec3(0.3f), 0.2f);
    k.Run(0.5f);
    EXPECT_EQ(k.tr.LocalScale(), glm::vec3(1.0f));
}

TEST(TweenShake, EndsOnTheStartValue) {
    TweenKit k;
    k.tweens.ShakeScale(k.tr, glm::vec3(0.4f), 0.5f);
    float widest = 0.0f;
    // 40 frames are about 0.67 s, longer than the 0.5 s shake.
    for (int i = 0; i < 40; ++i) {
        k.engine.Frame(kDt);
        widest = std::max(widest, Gap(k.tr.LocalScale(), glm::vec3(1.0f)));
    }
    EXPECT_GT(widest, 0.1f);
    EXPECT_EQ(k.tr.LocalScale(), glm::vec3(1.0f));
}

TEST(TweenKill, StopsWhereItIsOrCompletes) {
    TweenKit k;
    k.tweens.ScaleTo(k.tr, glm::vec3(3.0f), 1.0f, Ease::Linear);
    k.tweens.MoveTo(k.tr, glm::vec3(5, 0, 0), 1.0f, Ease::Linear);
    k.Run(0.5f);
    // Halfway from 1 to 3 at linear speed.
    EXPECT_NEAR(k.tr.LocalScale().x, 2.0f, 0.02f);
    // Kill returns how many tweens it ended, here the scale and the move.
    EXPECT_EQ(k.tweens.Kill(k.tr), 2);
    const glm::vec3 scale = k.tr.LocalScale(), pos = k.tr.LocalPosition();
    k.Run(1.0f);
    EXPECT_EQ(k.tr.LocalScale(), scale) << "a killed tween is not completed";
    EXPECT_EQ(k.tr.LocalPosition(), pos);
    EXPECT_EQ(k.tweens.CountOf(*k.obj), 0);

    bool completed = false;
    Tweens::Id id = k.tweens.ScaleTo(k.tr, glm::vec3(4.0f), 1.0f);
    k.tweens.Find(id)->onComplete = [&] { completed = true; };
    k.Run(0.2f);
    // With true the tween jumps to its end value and runs onComplete at once; no frame passes
    // before the checks.
    k.tweens.Kill(k.tr, true);
    EXPECT_EQ(k.tr.LocalScale(), glm::vec3(4.0f));
    EXPECT_TRUE(completed);
}

TEST(TweenClock, GameTimeByDefaultUnscaledOnRequest) {
    TweenKit k;
    SceneObject* other = k.engine.GetScene().CreateObject("Other");
    k.tweens.ScaleTo(k.tr, glm::vec3(2.0f), 1.0f, Ease::Linear);
    Tweens::Id u = k.tweens.ScaleTo(other->GetTransform(), glm::vec3(2.0f), 1.0f, Ease::Linear);
    k.tweens.Find(u)->unscaled = true;
    // At double speed 0.25 s of frames is 0.5 s of game time, so the first object reaches 1.5 and
    // the unscaled one only 1.25.
    k.engine.GetScene().GetTime().timeScale = 2.0f;
    k.Run(0.25f);
    EXPECT_NEAR(k.tr.LocalScale().x, 1.5f, 0.02f);
    EXPECT_NEAR(other->GetTransform().LocalScale().x, 1.25f, 0.02f);
}

TEST(TweenTarget, ADestroyedTargetEndsItsTweens) {
    TweenKit k;
    k.tweens.PunchScale(k.tr, glm::vec3(0.2f), 1.0f);
    k.engine.GetScene().Destroy(k.obj);
    k.Run(0.1f);
    EXPECT_EQ(k.tweens.Count(), 0u);
}

TEST(TweenAnimationComponent, PlaysPausesRewindsCompletesRestartsAndKills) {
    TweenKit k;
    // Kept inactive while the fields are filled in, so that autoplay starts with these values and
    // not the defaults.
    k.obj->SetActive(false);
    auto* anim = k.obj->AddComponent<TweenAnimation>();
    anim->Property = TweenProperty::LocalScale;
    anim->From = glm::vec3(0.5f);
    anim->To = glm::vec3(1.5f);
    anim->Duration = 1.0f;
    anim->EaseType = Ease::Linear;
    k.obj->SetActive(true);  // autoplay
    k.Run(0.5f);
    EXPECT_NEAR(k.tr.LocalScale().x, 1.0f, 0.02f);

    anim->Pause();
    k.Run(0.2f);
    EXPECT_NEAR(k.tr.LocalScale().x, 1.0f, 0.02f);
    anim->Play();
    k.Run(0.2f);
    // The paused 0.2 s does not count: 0.7 s have been played, and 0.5 + 0.7 is 1.2.
    EXPECT_NEAR(k.tr.LocalScale().x, 1.2f, 0.02f);

    anim->Rewind();
    EXPECT_EQ(k.tr.LocalScale(), glm::vec3(0.5f));
    k.Run(0.2f);
    EXPECT_EQ(k.tr.LocalScale(), glm::vec3(0.5f)) << "rewound tweens wait";

    anim->Complete();
    EXPECT_EQ(k.tr.LocalScale(), glm::vec3(1.5f));
    EXPECT_FALSE(anim->IsPlaying());
    anim->Restart();
    k.Run(0.25f);
    EXPECT_NEAR(k.tr.LocalScale().x, 0.75f, 0.02f);

    anim->Kill();
    k.Run(0.25f);
    EXPECT_NEAR(k.tr.LocalScale().x, 0.75f, 0.02f);
    EXPECT_EQ(k.tweens.Count(), 0u);
}

TEST(TweenAnimationComponent, YoyoLoopsAndFadesAndRestartOnEnable) {
    TweenKit k;
    k.obj->SetActive(false);
    auto* img = k.obj->AddComponent<UiImage>();
    auto* anim = k.obj->AddComponent<TweenAnimation>();
    anim->Property = TweenProperty::Alpha;
    anim->From = glm::vec3(0.0f);
    anim->To = glm::vec3(1.0f);
    anim->Duration = 0.5f;
    anim->EaseType = Ease::Linear;
    anim->Loops = 2;
    anim->Loop = LoopType::Yoyo;
    anim->RestartOnEnable = true;
    k.obj->SetActive(true);
    k.Run(0.5f);
    EXPECT_NEAR(img->Alpha(), 1.0f, 0.02f);
    // Each loop lasts 0.5 s, so 0.75 s in all is halfway through the second, returning one.
    k.Run(0.25f);
    EXPECT_NEAR(img->Alpha(), 0.5f, 0.02f) << "on the way back";
    k.Run(0.5f);
    EXPECT_EQ(img->Alpha(), 0.0f) << "two yoyo loops end where they began";
    k.obj->SetActive(false);
    k.obj->SetActive(true);
    k.Run(0.25f);
    EXPECT_NEAR(img->Alpha(), 0.5f, 0.02f) << "played again on enable";
}

TEST(TweenPathComponent, FollowsTheWaypointsAndClosesTheLoop) {
    TweenKit k;
    k.obj->SetActive(false);
    auto* path = k.obj->AddComponent<TweenPath>();
    path->Waypoints = {{1, 0, 0}, {1, 1, 0}};
    path->Closed = true;  // back to the start: three legs of lengths 1, 1 and sqrt 2
    // The duration equals the path's length, which makes the speed one unit a second: after 1.5 s
    // the object is halfway up the second leg.
    path->Duration = 2.0f + std::sqrt(2.0f);
    path->EaseType = Ease::Linear;
    k.obj->SetActive(true);
    k.Run(1.0f);
    EXPECT_LT(Gap(k.tr.LocalPosition(), {1, 0, 0}), 0.02f);
    k.Run(0.5f);
    EXPECT_LT(Gap(k.tr.LocalPosition(), {1, 0.5f, 0}), 0.02f);
    // Brings the total to 3.5 s, just past the 3.414 s duration, so the end point must be exact.
    k.Run(2.0f);
    EXPECT_EQ(k.tr.LocalPosition(), glm::vec3(0.0f));
}

}  // namespace
}  // namespace rc::test
