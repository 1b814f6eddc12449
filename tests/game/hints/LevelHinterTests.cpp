/*
 * Tests the hint playback: a hand glides to a line, punches, and runs along its points while they
 * are revealed one by one under a dark tint. The kit builds a hinter by hand on a bare engine, and
 * a test then adds lines, steps frames and watches the hand, the points and the tint. Lines
 * register with the hinter in their first frame, so tests run a frame before they ask for the
 * hint. Playback itself begins on the frame after ShowHint, and what HideHint leaves to do is also
 * spread over later frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/hints/HintDrawer.h"
#include "game/hints/LevelHinter.h"
#include "platform/app/Engine.h"
#include "platform/tween/Tweens.h"

namespace rc::test {
namespace {

/// A hinter with a hand and a tint on a bare engine; lines are added with their points in world
/// space. Every point starts hidden, as in the levels.
struct HintKit {
    // Length of one frame in seconds; tests change it to check that timing does not depend on the
    // frame rate.
    float dt = 1.0f / 60.0f;
    // The members below are initialised in the order they are declared and build on one another,
    // engine, then scene, then root, so this order must be kept.
    Engine engine{EngineOptions{}};
    Scene& scene = engine.GetScene();
    SceneObject* root = scene.CreateObject("Hints");
    SceneObject* hand = scene.CreateObject("Hand", root);
    SceneObject* tint = scene.CreateObject("Tint", root);
    LevelHinter* hinter = root->AddComponent<LevelHinter>();

    // Hand and tint start hidden, so a test that finds either one active knows that playback
    // brought it out.
    HintKit() {
        hand->SetActive(false);
        tint->SetActive(false);
        hinter->HandPointer = hand;
        hinter->DarknessTint = tint;
    }
    // Adds a line under the root, where it can find the hinter. It is not registered on return;
    // that takes a frame or a call to SetUpDrawer. With ready false the line registers too, but is
    // not played.
    HintDrawer* Line(const std::vector<glm::vec3>& points, bool ready = true) {
        SceneObject* o = scene.CreateObject("Line", root);
        auto* line = o->AddComponent<HintDrawer>();
        line->HintReady = ready;
        for (size_t i = 0; i < points.size(); ++i) {
            SceneObject* p = scene.CreateObject("P" + std::to_string(i), o);
            p->GetTransform().SetPosition(points[i]);
            p->SetActive(false);
            line->HintPoints.push_back(p);
        }
        return line;
    }
    SceneObject* Point(HintDrawer* line, size_t i) { return line->HintPoints[i].Get(); }
    void Frame() { engine.Frame(dt); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    double Now() const { return scene.GetTime().time; }
    /// Game time at which the condition first holds, or -1 when it does not within the limit.
    template <class Pred>
    double When(Pred&& pred, double maxSeconds = 10.0) {
        // The condition is tested before a frame is run, so one that already holds returns the
        // current time without stepping. Tests compare the result with 0 to catch the -1, which
        // works only once a frame has moved the clock on.
        const double end = Now() + maxSeconds;
        while (Now() < end) {
            if (pred()) return Now();
            Frame();
        }
        return -1.0;
    }
    glm::vec3 HandAt() const { return hand->GetTransform().Position(); }
    // A count above zero shows that the hand is punching; the glide does not raise it.
    int HandTweens() { return engine.Tweening().CountOf(*hand); }
};

// Follows the flags through a stop, a pass and the start of the next pass. The tint goes off in
// the gap between passes while the hand remains.
TEST(LevelHinter, StartsStoppedAndShowsTheTintExactlyWhilePlaying) {
    HintKit k;
    HintDrawer* line = k.Line({{0, 0, 0}, {1, 0, 0}});
    k.Frames(5);
    EXPECT_TRUE(k.hinter->StopHint);
    EXPECT_FALSE(k.tint->ActiveSelf());
    EXPECT_FALSE(k.hand->ActiveSelf());
    ASSERT_EQ(k.hinter->HintDrawerPerRope.size(), 1u);

    k.hinter->ShowHint();
    EXPECT_FALSE(k.tint->ActiveSelf()) << "playback starts on the next frame";
    k.Frame();
    EXPECT_TRUE(k.hinter->m_HintBeingShown);
    EXPECT_TRUE(k.tint->ActiveSelf());
    EXPECT_TRUE(k.hand->ActiveSelf());

    // The pass ends, the next starts a frame later: the points revealed stay visible.
    ASSERT_GT(k.When([&] { return !k.hinter->m_HintBeingShown; }), 0.0);
    EXPECT_FALSE(k.tint->ActiveSelf());
    EXPECT_TRUE(k.Point(line, 0)->ActiveSelf() && k.Point(line, 1)->ActiveSelf());
    k.Frame();
    EXPECT_TRUE(k.hinter->m_HintBeingShown);
    EXPECT_TRUE(k.tint->ActiveSelf());
    EXPECT_TRUE(k.hand->ActiveSelf()) << "the hand stays out between passes";
}

// Puts three unusual lines in one hinter, so that handling one of them must not keep the next from
// playing.
TEST(LevelHinter, OnePointEmptyAndUnreadyLines) {
    HintKit k;
    HintDrawer* empty = k.Line({});
    HintDrawer* unready = k.Line({{-3, 0, 0}, {-2, 0, 0}}, false);
    HintDrawer* single = k.Line({{2, 1, 0}});
    // Away from the single point, so that finding the hand exactly on it proves that it was moved
    // there.
    k.hand->GetTransform().SetPosition({5, 5, 0});
    k.Frame();
    ASSERT_EQ(k.hinter->HintDrawerPerRope.size(), 3u);
    k.hinter->ShowHint();
    k.Frame();
    EXPECT_TRUE(k.hand->ActiveSelf()) << "an empty line still brings the hand out";

    // The one-point line has no approach: after a physics step the hand punches and sits exactly on
    // its point until the point pops in.
    ASSERT_GT(k.When([&] { return k.HandAt() == glm::vec3(2, 1, 0); }, 0.2), 0.0);
    EXPECT_GT(k.HandTweens(), 0);
    EXPECT_FALSE(k.Point(single, 0)->ActiveSelf());
    // The time limit is generous: the point follows after the punch and its dwell, well within a
    // second.
    ASSERT_GT(k.When([&] { return k.Point(single, 0)->ActiveSelf(); }, 1.0), 0.0);
    EXPECT_EQ(k.HandAt(), glm::vec3(2, 1, 0));
    EXPECT_GT(k.engine.Tweening().CountOf(*k.Point(single, 0)), 0) << "the point pops in";

    // A full pass later nothing of the line that is not ready was ever shown.
    k.Frames(60);
    EXPECT_FALSE(k.Point(unready, 0)->ActiveSelf());
    EXPECT_FALSE(k.Point(unready, 1)->ActiveSelf());
    EXPECT_TRUE(empty->HintPoints.empty());
}

// Differs from an empty line, which does bring the hand out: a line that is not ready is skipped
// before the hand is touched.
TEST(LevelHinter, AnUnreadyLineAloneNeverBringsTheHandOut) {
    HintKit k;
    k.Line({{0, 0, 0}, {1, 0, 0}}, false);
    k.Frame();
    k.hinter->ShowHint();
    for (int i = 0; i < 10; ++i) {
        k.Frame();
        EXPECT_FALSE(k.hand->ActiveSelf());
    }
}

// The dwell is the curve value times a base of 0.1 s, capped at 1 s: a curve of 3 gives 0.3 s, and
// 20 would give 2 s but is cut to 1 s.
TEST(LevelHinter, EachPointDwellsItsCurveTimesTheBaseAtMostOneSecondAtAnyFrameRate) {
    struct Case {
        float curve;
        float dt;
        double dwell;
    } cases[] = {{1, 1 / 60.0f, 0.1},
                 {1, 1 / 30.0f, 0.1},
                 {20, 1 / 60.0f, 1.0},
                 {20, 1 / 30.0f, 1.0},
                 {3, 1 / 60.0f, 0.3}};
    for (const Case& c : cases) {
        HintKit k;
        k.dt = c.dt;
        // A constant curve gives each point the same factor, so it does not matter which pair of
        // points is measured.
        k.hinter->SpeedCurve = AnimationCurve::Constant(c.curve);
        HintDrawer* line = k.Line({{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}});
        k.hand->GetTransform().SetPosition({0, 0, 0});
        k.Frame();
        k.hinter->ShowHint();
        const double first = k.When([&] { return k.Point(line, 0)->ActiveSelf(); });
        // Measured from one reveal to the next, which leaves the approach and the punch out of the
        // result.
        const double second = k.When([&] { return k.Point(line, 1)->ActiveSelf(); });
        ASSERT_GT(first, 0.0);
        ASSERT_GT(second, 0.0);
        // Not greater than the dwell keeps it going: just over it, within a frame.
        EXPECT_GT(second - first, c.dwell) << "curve " << c.curve << " dt " << c.dt;
        // A reveal can only fall on a frame, so it may be late by up to one: with a dwell of 0.1 s
        // at 60 frames per second it comes after 0.1 s and by about 0.1167 s. The small extra
        // absorbs rounding.
        EXPECT_LE(second - first, c.dwell + c.dt + 1e-4) << "curve " << c.curve << " dt " << c.dt;
        // The curve does not enter here: three points times 0.1 s gives 0.3 in all the cases.
        EXPECT_FLOAT_EQ(k.hinter->PerRopeDuration, 0.3f) << "base dwell times the points";
    }
}

TEST(LevelHinter, TheHandRunsOnePointAheadOfThePointsRevealed) {
    HintKit k;
    HintDrawer* line = k.Line({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    k.hand->GetTransform().SetPosition({0, 0, 0});
    k.Frame();
    k.hinter->ShowHint();
    // Four frames are about 0.067 s, less than the 0.1 s dwell, so the first point is still
    // hidden.
    k.Frames(4);
    EXPECT_NEAR(k.HandAt().x, 1.0f, 1e-4f) << "on point 1 while point 0 waits";
    EXPECT_FALSE(k.Point(line, 0)->ActiveSelf());
    // The lead holds further along the line: when point 1 appears, the hand has reached point 2.
    ASSERT_GT(k.When([&] { return k.Point(line, 1)->ActiveSelf(); }), 0.0);
    EXPECT_NEAR(k.HandAt().x, 2.0f, 1e-4f);
    EXPECT_FALSE(k.Point(line, 2)->ActiveSelf());
}

TEST(LevelHinter, AnApproachThatCannotArriveGivesUpAfterTwoSeconds) {
    HintKit k;
    HintDrawer* line = k.Line({{0, 0, 0}, {1, 0, 0}});
    k.hand->GetTransform().SetPosition({1e5f, 0, 0});  // out of reach in 2 s at the glide's pace
    k.Frame();
    k.hinter->ShowHint();
    const double start = k.Now();
    const double revealed = k.When([&] { return k.Point(line, 0)->ActiveSelf(); });
    ASSERT_GT(revealed, 0.0) << "the line plays anyway";
    // Two seconds until the approach is given up, then 0.1 s of dwell before the first point. The
    // margin covers the frames in between.
    EXPECT_NEAR(revealed - start, 2.0 + 0.1, 0.1);

    // Within reach, the glide arrives well before the limit.
    HintKit near;
    HintDrawer* nearLine = near.Line({{0, 0, 0}, {1, 0, 0}});
    near.hand->GetTransform().SetPosition({3, 0, 0});
    near.Frame();
    near.hinter->ShowHint();
    const double nearStart = near.Now();
    EXPECT_LT(near.When([&] { return near.Point(nearLine, 0)->ActiveSelf(); }) - nearStart, 1.2);
}

// Hiding takes the hand and tint away at once but does not cut the approach short. The hidden hand
// must still finish without revealing a point or leaving its scale changed.
TEST(LevelHinter, HideDuringTheApproachLetsItFinishThenPunchesTheHiddenHandAndEnds) {
    HintKit k;
    HintDrawer* line = k.Line({{0, 0, 0}, {1, 0, 0}});
    k.hand->GetTransform().SetPosition({4, 0, 0});
    k.Frame();
    k.hinter->ShowHint();
    // Five frames in, the hand is still on its way from x = 4, which is the moment this test
    // needs.
    k.Frames(5);
    k.hinter->HideHint();
    EXPECT_FALSE(k.hand->ActiveSelf());
    EXPECT_FALSE(k.tint->ActiveSelf());
    EXPECT_TRUE(k.hinter->StopHint);

    const glm::vec3 before = k.HandAt();
    k.Frame();
    EXPECT_LT(k.HandAt().x, before.x) << "the approach goes on";
    // The limit of 2.5 s lies above the two seconds an approach may take.
    ASSERT_GT(k.When([&] { return k.HandTweens() > 0; }, 2.5), 0.0) << "the hidden hand punches";
    EXPECT_FALSE(k.hand->ActiveSelf());
    k.Frames(60);
    EXPECT_FALSE(k.Point(line, 0)->ActiveSelf()) << "nothing is revealed after the hide";
    EXPECT_FALSE(k.tint->ActiveSelf());
    EXPECT_FALSE(k.hinter->m_HintBeingShown);
    EXPECT_EQ(k.hand->GetTransform().LocalScale(), glm::vec3(1.0f));
}

TEST(LevelHinter, HideInTheMiddleOfThePunchLeavesTheHandAtItsOwnSize) {
    HintKit k;
    // Must be set before the Awake below, which notes the size the hand returns to. A size other
    // than 1 tells a true restore from a plain reset.
    k.hand->GetTransform().SetLocalScale(glm::vec3(0.5f));
    k.hinter->Awake();  // the size it is authored with
    k.Line({{0, 0, 0}});
    k.Frame();
    k.hinter->ShowHint();
    // Waits for the punch to start, so that the hide a few frames later lands in the middle of it.
    ASSERT_GT(k.When([&] { return k.HandTweens() > 0; }, 0.2), 0.0);
    k.Frames(3);
    ASSERT_NE(k.hand->GetTransform().LocalScale(), glm::vec3(0.5f)) << "mid-punch";
    k.hinter->HideHint();
    k.Frames(60);
    EXPECT_EQ(k.hand->GetTransform().LocalScale(), glm::vec3(0.5f));
}

TEST(LevelHinter, HideTakesThePointsAwayOnePerFrameInDrawingOrder) {
    HintKit k;
    HintDrawer* line = k.Line({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    k.Frame();
    k.hinter->ShowHint();
    // Playback starts on this frame. Without it the flag would still be false and the wait below
    // would end at once, before any point was revealed.
    k.Frame();
    ASSERT_GT(k.When([&] { return !k.hinter->m_HintBeingShown; }), 0.0);
    k.hinter->HideHint();
    std::vector<std::vector<bool>> shown;
    // Three frames for three points, and a fourth to show that nothing comes back once the last is
    // gone.
    for (int f = 0; f < 4; ++f) {
        k.Frame();
        shown.push_back(
            {k.Point(line, 0)->ActiveSelf(), k.Point(line, 1)->ActiveSelf(), k.Point(line, 2)->ActiveSelf()});
    }
    const std::vector<std::vector<bool>> expected = {
        {false, true, true}, {false, false, true}, {false, false, false}, {false, false, false}};
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(k.hand->ActiveSelf());
}

// Records the hand over 90 frames twice, the second time with ShowHint called before each frame. A
// restart or a second playback running alongside would move the hand differently, so the two
// traces must match exactly.
TEST(LevelHinter, ShowWhileShowingChangesNothing) {
    std::vector<glm::vec3> traces[2];
    for (int extra = 0; extra < 2; ++extra) {
        HintKit k;
        k.Line({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
        k.hand->GetTransform().SetPosition({2, 2, 0});
        k.Frame();
        k.hinter->ShowHint();
        for (int f = 0; f < 90; ++f) {
            if (extra) k.hinter->ShowHint();
            k.Frame();
            traces[extra].push_back(k.HandAt());
        }
    }
    EXPECT_EQ(traces[0], traces[1]);
}

TEST(LevelHinter, ALineRegistersOnceAndOnlyUnderAHinter) {
    HintKit k;
    k.hinter->SpawnNewRopeHintDrawer();
    k.hinter->SpawnNewRopeHintDrawer();
    // Spawned lines are registered at once, before a frame has run.
    ASSERT_EQ(k.hinter->HintDrawerPerRope.size(), 2u);
    // A new line is placed as the first child of the root, while its entry in the list goes to the
    // end.
    SceneObject* newest = k.root->Children().front();
    EXPECT_EQ(newest->Name(), "Hint Drawer 2");
    EXPECT_EQ(k.hinter->HintDrawerPerRope[1].Get(), newest->GetComponent<HintDrawer>());
    EXPECT_EQ(newest->GetComponent<HintDrawer>()->lh.Get(), k.hinter);
    // A spawned line has no points yet, so it must not count as ready to play.
    EXPECT_FALSE(newest->GetComponent<HintDrawer>()->HintReady);

    // Set up again by hand and by its first frame: still one entry each.
    newest->GetComponent<HintDrawer>()->SetUpDrawer();
    k.Frame();
    EXPECT_EQ(k.hinter->HintDrawerPerRope.size(), 2u);

    // Created outside the hinter's root: with no hinter above it, the line keeps an empty
    // reference and joins no list.
    SceneObject* stray = k.scene.CreateObject("Stray");
    auto* lonely = stray->AddComponent<HintDrawer>();
    k.Frame();
    EXPECT_FALSE(lonely->lh);
    EXPECT_EQ(k.hinter->HintDrawerPerRope.size(), 2u);
}

}  // namespace
}  // namespace rc::test
