/*
 * Covers the release of a drawn rod stroke, from the decision to keep or discard it to the start
 * of the drop. A test draws through the fixture without lifting the finger, takes hold of the
 * objects it wants to follow, calls Release, then steps frames and reads the rod builder, the
 * round state and the log. A kept rod leads to the drop after one physics step, a discarded one
 * after three, and several tests tell the two outcomes apart by that count. The last test leaves
 * the bookkeeping aside and rolls a ball along a finished rod.
 */
#include <cmath>

#include "DrawingFixture.h"
#include "game/util/TempScript.h"
#include "platform/physics/Rigidbody.h"
#include "platform/rope/ParticleAttachment.h"
#include "platform/rope/RopeCollider.h"

namespace rc::test {
namespace {

using RodFinish = DrawingFixture;

// The free points lie four units straight below the attachable ones, so a stroke end placed there
// touches no attachable.
const glm::vec2 kAttachA{-2.0f, 2.0f};
const glm::vec2 kAttachB{2.0f, 2.0f};
const glm::vec2 kFreeA{-2.0f, -2.0f};
const glm::vec2 kFreeB{2.0f, -2.0f};

// Runs each policy row twice: once through the bare rule function and once through a real stroke.
// A failure in the first check alone points at the rule, a failure in the later ones at the finish
// that applies it.
TEST_F(RodFinish, AttachmentPolicyDecidesWhichStrokesSurvive) {
    MakeAttachable(kAttachA);
    MakeAttachable(kAttachB);
    struct Case {
        RopeAttachmentType type;
        bool startOn, endOn, retained;
    };
    using T = RopeAttachmentType;
    // OnlyAttachments needs both ends on an attachable, NoAttachments needs neither, and Hybrid
    // needs at least one. FloatingAttachment keeps the stroke in both of its rows, whether the
    // ends are free or attached.
    const Case cases[] = {
        {T::OnlyAttachments, true, true, true},
        {T::OnlyAttachments, true, false, false},
        {T::OnlyAttachments, false, true, false},
        {T::OnlyAttachments, false, false, false},
        {T::NoAttachments, false, false, true},
        {T::NoAttachments, true, false, false},
        {T::NoAttachments, false, true, false},
        {T::NoAttachments, true, true, false},
        {T::Hybrid, false, false, false},
        {T::Hybrid, true, false, true},
        {T::Hybrid, false, true, true},
        {T::Hybrid, true, true, true},
        {T::FloatingAttachment, false, false, true},
        {T::FloatingAttachment, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "policy " << static_cast<int>(c.type) << " start " << c.startOn
                                          << " end " << c.endOn);
        EXPECT_EQ(RopeAttachmentKeepsLine(c.type, c.startOn, c.endOn), c.retained);
        // The previous row ended with the round in the dropping state and its rod listed. The
        // handler is therefore destroyed, a frame is run for that, and the round is put back to
        // drawing before a fresh handler is made.
        Sc().Destroy(handler);
        Frame();
        round->SetInGameState(InGameState::InGameDrawing);
        MakeHandler();
        brain->ropeType = c.type;
        const glm::vec2 a = c.startOn ? kAttachA : kFreeA;
        const glm::vec2 b = c.endOn ? kAttachB : kFreeB;
        DrawWithoutRelease(Line(a, b, 0.1f));
        // Taken before the release, while these are still the attachments of the stroke being
        // drawn.
        ParticleAttachment* first = rod->active_attachment1.Get();
        ParticleAttachment* last = rod->active_attachment2.Get();
        Release();
        EXPECT_EQ(brain->HasValidStartAttachment, c.startOn);
        EXPECT_EQ(brain->HasValidEndAttachment, c.endOn);
        // Discarding costs two more steps, one for the rod object and one for the stroke's
        // markers. The lone tap test below follows them one by one.
        EXPECT_EQ(StepsUntilDrop(), c.retained ? 1 : 3) << "the drop starts either way";
        EXPECT_EQ(rod->SpawnedRodsInfo.empty(), !c.retained);
        // The raw attachment pointers are read only for a kept rod. A discarded one has had its
        // rod object destroyed during the steps just waited for.
        if (c.retained) {
            // Only the floating policy gives a rod's attachments a target and particle group 0. A
            // rod kept by OnlyAttachments with both ends on attachables still has neither.
            const bool pinned = c.type == T::FloatingAttachment;
            ASSERT_TRUE(first && last);
            EXPECT_EQ(first->GetTarget() != nullptr, pinned);
            EXPECT_EQ(last->GetTarget() != nullptr, pinned);
            EXPECT_EQ(first->GetParticleGroup() == 0, pinned);
            EXPECT_TRUE(rod->SpawnedRodsInfo.front()->rod->Enabled()) << "activated";
        }
    }
}

// A tap gives a single sample and so no shape, which makes it the plainest discarded stroke. The
// test walks through the three steps and checks what has gone, and what has not, after each.
TEST_F(RodFinish, ALoneTapIsDiscardedAndTheDropStartsThreeStepsAfterTheRelease) {
    Press({1.0f, 1.0f});
    // A Ref turns false once its object is destroyed, which is how the check after step 1 sees the
    // object go. A raw pointer could not show that.
    Ref<SceneObject> rodObject = rs->ActiveRodTransform;
    ASSERT_TRUE(rodObject);
    Release();
    // Read after the release, so the difference taken at the end counts only the steps of the
    // three frames below.
    const uint64_t released = Steps();
    EXPECT_EQ(rodObject->Parent(), nullptr) << "detached at once";
    EXPECT_EQ(rodObject->GetComponent<RodActor>()->GetSolver(), nullptr) << "out of the solver at once";
    EXPECT_TRUE(rod->SpawnedRodsInfo.empty());

    Frame();  // physics step 1: the rod's object goes
    EXPECT_FALSE(rodObject);
    EXPECT_TRUE(dp->StartPointTransform);
    EXPECT_EQ(round->GetInGameState(), InGameState::InGameDrawing);
    Frame();  // step 2: the stroke's markers go
    EXPECT_FALSE(dp->StartPointTransform);
    EXPECT_FALSE(dp->EndPointTransform);
    EXPECT_EQ(round->GetInGameState(), InGameState::InGameDrawing);
    Frame();  // step 3: activation, reset, drop
    EXPECT_EQ(Steps() - released, 3u);
    EXPECT_EQ(round->GetInGameState(), InGameState::InGameDropping);
    EXPECT_FALSE(rod->CurrentRodCreated);
    EXPECT_FALSE(rod->CanDrawRod);
    EXPECT_EQ(rod->active_blueprint, nullptr);
    EXPECT_TRUE(rod->PositionPoints.empty());
    EXPECT_FALSE(engine->GetLog().Contains("Crit Error"));
}

// Two finish requests arrive on one release, and the test fixes what that leaves behind: one
// record listed twice, doubled events and log lines, and a spare pair of targets. Code that walks
// SpawnedRodsInfo has to allow for the repeated entry.
TEST_F(RodFinish, TheFinishRunsTwiceOnTheReleaseFrame) {
    DrawWithoutRelease(Line({-1.5f, 0.0f}, {1.5f, 0.5f}, 0.1f));
    SceneObject* rodObject = rs->ActiveRodTransform.Get();
    ParticleAttachment* first = rod->active_attachment1.Get();
    ParticleAttachment* last = rod->active_attachment2.Get();
    int raised = 0;
    const int sub = rod->SubscribeOnNewRodDrawn([&] { ++raised; });
    // Cleared so that the count of initialisation lines below covers the release alone.
    engine->GetLog().Clear();
    Release();
    // The callback holds a reference to the local counter, so it must be gone before the test body
    // ends.
    rod->UnsubscribeOnNewRodDrawn(sub);

    // Both requests filled, announced and listed the same record; the second saw the first listed.
    EXPECT_EQ(raised, 2);
    ASSERT_EQ(rod->SpawnedRodsInfo.size(), 2u);
    EXPECT_EQ(rod->SpawnedRodsInfo[0], rod->SpawnedRodsInfo[1]);
    RodInfo* info = rod->SpawnedRodsInfo[0].Get();
    // The round's first rod reads 1 because the second pass refills the record when one entry is
    // already in the list.
    EXPECT_EQ(info->rodNumber, 1);
    EXPECT_TRUE(info->isInitialized);
    int selfInit = 0;
    // The comparison adds 1 for each line that matches in full; a line merely containing the text
    // does not count.
    for (const LogLine& l : engine->GetLog().Lines()) selfInit += l.text == "Rope SelfInitialize";
    EXPECT_EQ(selfInit, 2);

    // Floating pins: four targets, the attachments bound to the second pair.
    std::vector<SceneObject*> targets;
    // The indices below rely on children being listed in order of creation: 0 and 1 from the first
    // pass, 2 and 3 from the second, start before end.
    for (SceneObject* c : rodObject->Children())
        if (c->Name() == "Empty") targets.push_back(c);
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_EQ(&first->GetTarget()->Owner(), targets[2]);
    EXPECT_EQ(&last->GetTarget()->Owner(), targets[3]);
    EXPECT_NEAR(glm::distance(targets[2]->GetTransform().Position(),
                              dp->StartPointTransform->GetTransform().Position()),
                0.0f, 1e-4f);
    // The end target sits on the first particle of the last element (the last-but-one particle).
    const RopeSolver* solver = rs->solver.Get();
    // Position 1.0 along the rod gives its last element. The particle numbers it holds index the
    // solver's position array directly.
    const auto end = rod->active_Rod->GetElementAt(1.0f);
    ASSERT_TRUE(end);
    EXPECT_NEAR(glm::distance(targets[3]->GetTransform().Position(),
                              glm::vec3(solver->GetPositions()[static_cast<size_t>(end->firstParticle)])),
                0.0f, 1e-5f);

    // The markers take the active look; the end marker is spawned once, on the last particle.
    ASSERT_TRUE(info->EndDisplayMesh);
    EXPECT_FLOAT_EQ(info->EndDisplayMesh->GetTransform().LocalScale().x, rs->RopeEndActiveScale);
    // The marker sits on the element's second particle while the pin target sits on its first, so
    // the two are one particle apart by design of these checks.
    EXPECT_NEAR(glm::distance(info->EndDisplayMesh->GetTransform().Position(),
                              glm::vec3(solver->GetPositions()[static_cast<size_t>(end->secondParticle)])),
                0.0f, 1e-5f);

    Frame();
    EXPECT_EQ(round->GetInGameState(), InGameState::InGameDropping);
    EXPECT_TRUE(info->rod->Enabled());
    EXPECT_TRUE(dp->StartPointTransform) << "a retained rod leaves the stroke's markers in place";
    EXPECT_FALSE(engine->GetLog().Contains("Crit Error"));
}

// Compares particle positions just after activation with those 60 frames later. The pinned ends
// may move 0.002 units, the unpinned middle 0.05.
TEST_F(RodFinish, FloatingEndsHoldStillOnceTheRodIsActive) {
    DrawWithoutRelease(Line({-1.5f, 0.0f}, {1.5f, 0.0f}, 0.1f));
    RodActor* actor = rod->active_Rod.Get();
    Release();
    Frame();
    ASSERT_TRUE(actor->Enabled());
    const auto idx = actor->GetSolverIndices();
    // With at least three particles the front, middle and back entries are three different ones.
    ASSERT_GE(idx.size(), 3u);
    const RopeSolver* solver = rs->solver.Get();
    auto pos = [&](int i) { return glm::vec3(solver->GetPositions()[static_cast<size_t>(i)]); };
    const glm::vec3 head = pos(idx.front()), tail = pos(idx.back()), middle = pos(idx[idx.size() / 2]);
    Frames(60);
    EXPECT_NEAR(glm::distance(pos(idx.front()), head), 0.0f, 2e-3f);
    EXPECT_NEAR(glm::distance(pos(idx.back()), tail), 0.0f, 2e-3f);
    EXPECT_NEAR(glm::distance(pos(idx[idx.size() / 2]), middle), 0.0f, 0.05f)
        << "stiff enough to keep its shape";
}

// A rod as long as the minimum is kept, and one shorter by the smallest possible float step is
// discarded.
TEST_F(RodFinish, MinimumRodLengthIsAStrictBound) {
    for (bool atBound : {true, false}) {
        SCOPED_TRACE(atBound ? "rest length equal to the minimum" : "just below it");
        Sc().Destroy(handler);
        Frame();
        round->SetInGameState(InGameState::InGameDrawing);
        MakeHandler();
        DrawWithoutRelease(Line({0.5f, -1.0f}, {1.2f, -1.0f}, 0.1f));
        const float rest = rod->active_Rod->GetRestLength();
        ASSERT_GT(rest, 0.0f);
        // The minimum is derived from the measured rest length, not from the nominal 0.7 of the
        // stroke, because the test needs exact equality. It is set after drawing and before the
        // release, when the finish compares it. The nextafter call gives the first float above
        // rest.
        rs->MinimumRodLength = atBound ? rest : std::nextafter(rest, 10.0f);
        Release();
        EXPECT_EQ(StepsUntilDrop(), atBound ? 1 : 3);
        EXPECT_EQ(rod->SpawnedRodsInfo.empty(), !atBound);
    }
}

TEST_F(RodFinish, SpaceKeyActivatesTheListedRods) {
    auto* debug = Sc().CreateObject("Debug")->AddComponent<TempScript>();
    debug->dr = rod;
    pointer->space = true;
    Frame();  // nothing listed yet: nothing happens
    EXPECT_FALSE(engine->GetLog().Contains("Crit Error"));

    DrawWithoutRelease(Line({-1.5f, 1.0f}, {1.5f, 1.0f}, 0.1f));
    Release();
    Frame();
    RodInfo* info = rod->SpawnedRodsInfo.at(0).Get();
    // Switching the record's object off is what makes the next key press log the error line; the
    // earlier press, with an empty list, logged none.
    info->GameObject().SetActive(false);
    pointer->space = true;
    Frame();
    EXPECT_TRUE(engine->GetLog().Contains("Crit Error, rope is stupid + 1"));
    EXPECT_TRUE(info->rod->Enabled()) << "its actor is toggled on all the same";
}

// With the flag set a stroke can still be drawn, but its release changes nothing. Five frames are
// more than the three steps the slower, discarding finish takes, so a late drop would show up
// here.
TEST_F(RodFinish, GameFinishedIgnoresEveryFinish) {
    rs->GameFinished = true;
    DrawWithoutRelease(Line({-1.0f, 0.0f}, {1.0f, 0.0f}, 0.1f));
    Release();
    Frames(5);
    EXPECT_EQ(round->GetInGameState(), InGameState::InGameDrawing);
    EXPECT_TRUE(rod->CurrentRodCreated) << "still drawing";
    EXPECT_TRUE(rod->SpawnedRodsInfo.empty());
}

}  // namespace
}  // namespace rc::test

namespace rc::test {
namespace {

TEST_F(RodFinish, ABallRollsAlongAPinnedRodWithoutFallingThrough) {
    const glm::vec2 a{-2.0f, 0.0f}, b{2.0f, -1.0f};
    DrawWithoutRelease(Line(a, b, 0.1f));
    Release();
    Frame();

    SceneObject* ball = Sc().CreateObject("Ball");
    // The rod is at y = -0.125 under x = -1.5, so the ball's centre starts 0.625 above it and
    // falls a short way before it rolls.
    ball->GetTransform().SetPosition({-1.5f, 0.5f, 0.0f});
    ball->AddComponent<SphereCollider>()->Radius = 0.2f;
    auto* body = ball->AddComponent<Rigidbody>();
    // Keeps the ball in the plane of the drawing, so it cannot leave the rod sideways.
    body->FreezePositionZ = true;
    ball->AddComponent<RopeCollider>();
    // Height of the straight line from a to b at x, dropping 1 unit over 4; at x = 0 it gives
    // -0.5.
    auto railY = [&](float x) { return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x); };
    float lowest = 1e9f;
    for (int i = 0; i < 40; ++i) {  // 0.8 s of game time at double speed
        Frame();
        const glm::vec3 p = ball->GetTransform().Position();
        // Only positions between the rod's ends count. Past them the line goes on without a rod,
        // and a ball falling off the end would spoil the minimum.
        if (p.x > a.x && p.x < b.x) lowest = std::min(lowest, p.y - railY(p.x));
    }
    const glm::vec3 p = ball->GetTransform().Position();
    EXPECT_GT(p.x, -0.5f) << "rolled down the slope";
    // The ball's radius is 0.2, so a centre 0.1 above the line leaves room for some sag or
    // overlap, while a ball that fell through would go below it.
    EXPECT_GT(lowest, 0.1f) << "stayed on top of the rod";
}

}  // namespace
}  // namespace rc::test
