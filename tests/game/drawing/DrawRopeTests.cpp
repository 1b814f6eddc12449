// The rope builder and its finish on the game's rope handler: shape, policies, minimum length,
// several ropes a round, activation, tearing, and balls meeting a rope.
#include <cmath>
#include <string>

#include "DrawingFixture.h"
#include "game/drawing/DrawRope.h"
#include "game/drawing/RopeInfo.h"
#include "platform/physics/Rigidbody.h"
#include "platform/rope/RopeActor.h"
#include "platform/rope/RopeBlueprint.h"
#include "platform/rope/RopeCollider.h"

namespace rc::test {
namespace {

// Attachable ends lie at height 1 and free ends three units lower, out of reach of the
// attachables.
const glm::vec2 kRopeAttachA{-2.0f, 1.0f};
const glm::vec2 kRopeAttachB{2.0f, 1.0f};
const glm::vec2 kRopeFreeA{-2.0f, -2.0f};
const glm::vec2 kRopeFreeB{2.0f, -2.0f};

/// The drawing fixture with the game's rope handler in place of the rod handler.
class RopeHandler : public DrawingFixture {
protected:
    // The base setup makes a rod handler first. It is destroyed and given a frame to go before the
    // rope handler takes its place, so the two never work side by side.
    void SetUp() override {
        DrawingFixture::SetUp();
        Sc().Destroy(handler);
        Frame();
        MakeRopeHandler();
    }

    void MakeRopeHandler() {
        // Every pointer below is looked up again on the new instance, because the old values
        // belong to the destroyed handler and the fixture's helpers work through them. A test that
        // replaces the handler has to call this before drawing.
        handler = Sc().Instantiate(*engine->Assets().GetTemplate("templates/RopeDrawHandler"));
        ropes = handler->GetComponent<DrawRope>();
        brain = handler->GetComponent<RopeBrain>();
        rs = handler->GetComponent<RopeSettings>();
        dp = handler->GetComponent<DrawPoints>();
        hub->CurDrawRope = ropes;
    }

    /// An attachable whose rope collider shows whether a rope was tied to it.
    RopeAttachable* MakeTieable(glm::vec2 at) {
        RopeAttachable* a = MakeAttachable(at);
        auto* rc = a->GameObject().AddComponent<RopeCollider>();
        // The list holds just this collider, which is the one Notified looks at.
        a->mySimColliders = {rc};
        return a;
    }
    static bool Notified(const RopeAttachable* a) {
        // Tying a rope changes the collider's filter, and that serves as the sign. It works only
        // for attachables from MakeTieable, since front() needs a non-empty list.
        return a->mySimColliders.front()->Filter == RopeAttachable::kAttachedFilter;
    }

    void DrawAndFinish(glm::vec2 a, glm::vec2 b) {
        DrawWithoutRelease(Line(a, b, 0.1f));
        Release();
        // Enough for the finish to complete: the rope is tied in the first frame after the release
        // and listed by the second.
        Frames(3);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        // Names are copied, so a list taken before the release can still be compared after the
        // path has changed.
        for (const ControlPoint& cp : ropes->active_blueprint->Path().Points()) out.push_back(cp.name);
        return out;
    }
    // The index is the solver's, as held by elements and GetSolverIndices, not a count from the
    // start of the rope.
    glm::vec3 Particle(int i) const { return glm::vec3(rs->solver->GetPositions()[static_cast<size_t>(i)]); }

    DrawRope* ropes = nullptr;
};

// A rope gets its blueprint one sample later than a rod: the press creates the object only, and
// the second sample gives it a shape.
TEST_F(RopeHandler, TheFirstSampleCreatesTheRopeAndLaterSamplesShapeItFromTheStartMarkerToTheEndMarker) {
    Press({0.5f, 0.5f});
    ASSERT_TRUE(ropes->active_Rope);
    EXPECT_EQ(rs->ActiveRopeTransform->Name(), "Rope Transform - 0");
    EXPECT_EQ(rs->ActiveRopeTransform->Parent(), &rs->solver->GameObject());
    EXPECT_FALSE(ropes->active_Rope->Enabled()) << "still until activated";
    EXPECT_EQ(ropes->active_Rope->GetBlueprint(), nullptr) << "the first sample only creates the rope";
    MoveTo({0.8f, 0.5f});
    // Two samples give four control points, because the start and end markers frame the numbered
    // samples.
    EXPECT_EQ(Names(), (std::vector<std::string>{"start", "0", "1", "end"}));
    EXPECT_FLOAT_EQ(ropes->active_Rope->MaxBending, rs->RopeMaxBend);
    EXPECT_NEAR(ropes->active_Rope->GetRestLength(), 0.3f, 0.02f);
    EXPECT_EQ(ropes->active_RopeMeshRenderer->DrawnMaterial().Color(), rs->mat_BeingDrawn->Color());
}

// Follows the ends of one stroke through the release. Surface points are added at both
// attachables, the ties come one step later, and the listing after that.
TEST_F(RopeHandler, OnAnAttachableTheRopeStartsOnItsSurfaceAndEndsWithAPointOnTheOther) {
    RopeAttachable* a = MakeTieable(kRopeAttachA);
    RopeAttachable* b = MakeTieable(kRopeAttachB);
    // Both ends a little off the attachables' surfaces (radius 0.2), within reach of the probes.
    DrawWithoutRelease(
        Line(kRopeAttachA + glm::vec2(0.3f, 0.0f), kRopeAttachB - glm::vec2(0.3f, 0.0f), 0.1f));
    const std::vector<std::string> names = Names();
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], "start");
    // At this point the name "end" does not mark the last point of the path; it is the second one.
    EXPECT_EQ(names[1], "end") << "the start attachable's surface point";
    const float radius = 0.2f;
    const glm::vec3 onA = ropes->active_blueprint->Path().Points()[1].position;
    // A distance from the centre equal to the radius puts the point on the surface.
    EXPECT_NEAR(glm::distance(onA, glm::vec3(kRopeAttachA, 0.0f)), radius, 1e-3f);
    Release();
    EXPECT_EQ(Names().back(), "end");
    EXPECT_EQ(Names().size(), names.size() + 1) << "one extra point on the end attachable";
    const glm::vec3 onB = ropes->active_blueprint->Path().Points().back().position;
    EXPECT_NEAR(glm::distance(onB, glm::vec3(kRopeAttachB, 0.0f)), radius, 1e-3f);
    EXPECT_FALSE(Notified(a)) << "tied one physics step after the release";
    // Taken before the frame that ties the ends, so the same two attachments can be checked
    // afterwards.
    ParticleAttachment* first = ropes->active_attachment1.Get();
    ParticleAttachment* last = ropes->active_attachment2.Get();
    Frame();
    EXPECT_TRUE(Notified(a));
    EXPECT_TRUE(Notified(b));
    EXPECT_EQ(first->GetTarget(), &a->GetTransform());
    EXPECT_EQ(last->GetTarget(), &b->GetTransform());
    EXPECT_EQ(first->GetAttachmentType(), AttachmentType::Dynamic);
    EXPECT_EQ(last->GetAttachmentType(), AttachmentType::Dynamic);
    Frame();
    ASSERT_EQ(ropes->SpawnedRopesInfo.size(), 1u) << "asked twice on the release frame, listed once";
    EXPECT_TRUE(ropes->CanDrawRope);
    // The end marker hangs on the end attachable, at the last-but-one particle (the last one
    // is on the attachable's surface).
    const RopeInfo* info = ropes->SpawnedRopesInfo[0].Get();
    const auto end = info->rope->GetElementAt(1.0f);
    ASSERT_TRUE(end && info->EndDisplayMesh);
    EXPECT_EQ(info->EndDisplayMesh->GameObject().Parent(), &b->GameObject());
    EXPECT_NEAR(glm::distance(info->EndDisplayMesh->GetTransform().Position(), Particle(end->firstParticle)),
                0.0f, 1e-4f);
}

// Each row states whether the rope stays and what each end should be fixed to. Unlike with rods,
// the finish leaves the round in its drawing state.
TEST_F(RopeHandler, AttachmentPolicyDecidesWhichRopesStayAndWhatTheyHangOn) {
    using T = RopeAttachmentType;
    // None means no target, Tied a dynamic attachment to the attachable itself, and Pinned a
    // static one to a target under the rope's own object.
    enum class Ends { None, Tied, Pinned };
    struct Case {
        T type;
        bool startOn, endOn, retained;
        Ends start, end;
    };
    // For a discarded rope the last two columns tell only whether the attachables were notified.
    // NoAttachments with both ends on shows the difference: the rope goes, yet both attachables
    // have been notified. FloatingAttachment ties only when both ends are on an attachable; with
    // one end on, both are pinned.
    const Case cases[] = {
        {T::OnlyAttachments, true, true, true, Ends::Tied, Ends::Tied},
        {T::OnlyAttachments, true, false, false, Ends::None, Ends::None},
        {T::NoAttachments, false, false, true, Ends::None, Ends::None},
        {T::NoAttachments, true, true, false, Ends::Tied, Ends::Tied},
        {T::Hybrid, false, false, false, Ends::None, Ends::None},
        {T::Hybrid, true, false, true, Ends::Tied, Ends::None},
        {T::Hybrid, false, true, true, Ends::None, Ends::Tied},
        {T::Hybrid, true, true, true, Ends::Tied, Ends::Tied},
        {T::FloatingAttachment, false, false, true, Ends::Pinned, Ends::Pinned},
        {T::FloatingAttachment, false, true, true, Ends::Pinned, Ends::Pinned},
        {T::FloatingAttachment, true, true, true, Ends::Tied, Ends::Tied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "policy " << static_cast<int>(c.type) << " start " << c.startOn
                                          << " end " << c.endOn);
        Sc().Destroy(handler);
        Frame();
        MakeRopeHandler();
        RopeAttachable* a = MakeTieable(kRopeAttachA);
        RopeAttachable* b = MakeTieable(kRopeAttachB);
        brain->ropeType = c.type;
        DrawWithoutRelease(
            Line(c.startOn ? kRopeAttachA : kRopeFreeA, c.endOn ? kRopeAttachB : kRopeFreeB, 0.1f));
        // The Ref tells later whether the object survived, while the raw attachment pointers are
        // used for kept ropes only.
        Ref<SceneObject> ropeObject = rs->ActiveRopeTransform;
        ParticleAttachment* first = ropes->active_attachment1.Get();
        ParticleAttachment* last = ropes->active_attachment2.Get();
        Release();
        Frames(4);
        EXPECT_EQ(round->GetInGameState(), InGameState::InGameDrawing) << "a finish never starts the drop";
        EXPECT_EQ(ropes->SpawnedRopesInfo.size(), c.retained ? 1u : 0u);
        EXPECT_EQ(static_cast<bool>(ropeObject), c.retained);
        EXPECT_TRUE(ropes->CanDrawRope) << "ready for the next stroke";
        // Checked before the early exit below, so discarded rows are covered as well.
        EXPECT_EQ(Notified(a), c.start == Ends::Tied);
        EXPECT_EQ(Notified(b), c.end == Ends::Tied);
        if (!c.retained) {
            // The attachables are separate from the handler and would outlive it. Left in place,
            // they would sit where the next row makes its own.
            Sc().Destroy(&a->GameObject());
            Sc().Destroy(&b->GameObject());
            continue;
        }
        // A failed ASSERT returns from this lambda only, so the other end is still checked and the
        // attachables are still destroyed.
        auto check = [&](const ParticleAttachment* att, Ends ends, const RopeAttachable* on) {
            switch (ends) {
                case Ends::None:
                    EXPECT_EQ(att->GetTarget(), nullptr);
                    break;
                case Ends::Tied:
                    EXPECT_EQ(att->GetTarget(), &on->GetTransform());
                    EXPECT_EQ(att->GetAttachmentType(), AttachmentType::Dynamic);
                    break;
                case Ends::Pinned:
                    ASSERT_NE(att->GetTarget(), nullptr);
                    EXPECT_EQ(att->GetTarget()->Owner().Parent(), ropeObject.Get()) << "a floating target";
                    EXPECT_EQ(att->GetAttachmentType(), AttachmentType::Static);
                    break;
            }
        };
        check(first, c.start, a);
        check(last, c.end, b);
        Sc().Destroy(&a->GameObject());
        Sc().Destroy(&b->GameObject());
    }
}

// Floating ends are kept wherever they lie, so length alone decides here. The handler stays the
// same for both passes, hence the comparison with the count before each release: the first adds
// one rope, the second none.
TEST_F(RopeHandler, MinimumRopeLengthIsAStrictBound) {
    brain->ropeType = RopeAttachmentType::FloatingAttachment;
    for (bool atBound : {true, false}) {
        SCOPED_TRACE(atBound ? "rest length equal to the minimum" : "just below it");
        DrawWithoutRelease(Line({0.5f, -1.0f}, {1.2f, -1.0f}, 0.1f));
        const float rest = ropes->active_Rope->GetRestLength();
        ASSERT_GT(rest, 0.0f);
        // Uses the measured length for an exact match, and the next float above it to fall just
        // short.
        rs->MinimumRopeLength = atBound ? rest : std::nextafter(rest, 10.0f);
        const size_t before = ropes->SpawnedRopesInfo.size();
        Release();
        Frames(4);
        EXPECT_EQ(ropes->SpawnedRopesInfo.size(), before + (atBound ? 1u : 0u));
    }
}

// Ropes wait disabled, with the inactive material, until a single call wakes them all. Their
// numbers count the kept ropes, so a discarded one leaves no hole.
TEST_F(RopeHandler, SeveralRopesARoundNumberedByTheRetainedOnesAndAllWokenTogether) {
    brain->ropeType = RopeAttachmentType::FloatingAttachment;
    ropes->ActivateAllRopes();  // none yet: nothing to do
    EXPECT_FALSE(engine->GetLog().Contains("Crit Error"));

    DrawAndFinish({-2.0f, 1.0f}, {-0.5f, 1.0f});
    Press({0.0f, -1.0f});  // a tap: discarded, so it takes no number
    // One rope has been kept so far, so this one is called 1. The tap is then discarded, and the
    // next rope takes the same number.
    EXPECT_EQ(rs->ActiveRopeTransform->Name(), "Rope Transform - 1");
    Release();
    Frames(4);
    DrawAndFinish({0.5f, 0.0f}, {2.0f, -0.5f});
    ASSERT_EQ(ropes->SpawnedRopesInfo.size(), 2u);
    EXPECT_EQ(ropes->SpawnedRopesInfo[0]->ropeNumber, 0);
    EXPECT_EQ(ropes->SpawnedRopesInfo[1]->ropeNumber, 1);
    EXPECT_EQ(ropes->SpawnedRopesInfo[1]->GameObject().Name(), "Rope Transform - 1");
    for (const auto& r : ropes->SpawnedRopesInfo) {
        EXPECT_FALSE(r->rope->Enabled());
        EXPECT_EQ(r->ropeMeshRenderer->DrawnMaterial().Color(), rs->mat_Inactive->Color());
    }
    EXPECT_EQ(round->GetInGameState(), InGameState::InGameDrawing);

    ropes->ActivateAllRopes();
    for (const auto& r : ropes->SpawnedRopesInfo) {
        // The rope and both markers change material together, so a rope that was only half
        // activated would fail one of these checks.
        EXPECT_TRUE(r->rope->Enabled());
        EXPECT_EQ(r->ropeMeshRenderer->DrawnMaterial().Color(), rs->mat_Active->Color());
        ASSERT_TRUE(r->StartDisplayMesh && r->EndDisplayMesh);
        EXPECT_EQ(r->StartDisplayMesh->DrawnMaterial().Color(), rs->mat_Active->Color());
        EXPECT_EQ(r->EndDisplayMesh->DrawnMaterial().Color(), rs->mat_Active->Color());
        EXPECT_FLOAT_EQ(r->EndDisplayMesh->GetTransform().LocalScale().x, 0.18f) << "markers keep their size";
    }
    EXPECT_FALSE(engine->GetLog().Contains("Crit Error"));
}

// Runs the same load twice, with tearing off and on, so the only difference between the passes is
// the flag.
TEST_F(RopeHandler, ATearableRopeTearsUnderLoadAndItsLowerPieceFallsAway) {
    for (bool tearable : {false, true}) {
        SCOPED_TRACE(tearable ? "tearable" : "not tearable");
        Sc().Destroy(handler);
        Frame();
        MakeRopeHandler();
        // Set before the stroke; the check on TearingEnabled below confirms that the finished rope
        // has taken it over.
        brain->Tearable = tearable;
        rs->RopeTearingResistance = 4.0f;
        // Hung from one attachable, with a heavy body tied to its lower end.
        RopeAttachable* top = MakeAttachable({0.0f, 2.0f});
        RopeAttachable* load = MakeAttachable({0.0f, 0.0f}, 0.25f, "Weight");
        SceneObject* weight = &load->GameObject();
        auto* body = weight->AddComponent<Rigidbody>();
        body->Mass = 20.0f;
        body->FreezePositionZ = true;
        load->rb = body;
        load->isDynamic = true;
        // Holds the weight still while the rope is drawn and finished, so the rope is not loaded
        // before it is ready.
        body->IsKinematic = true;
        DrawWithoutRelease(Line({0.0f, 2.0f}, {0.0f, 0.0f}, 0.1f));
        Release();
        Frames(3);
        ASSERT_EQ(ropes->SpawnedRopesInfo.size(), 1u);
        RopeActor* rope = ropes->SpawnedRopesInfo[0]->rope.Get();
        EXPECT_EQ(rope->TearingEnabled, tearable);
        // The weight's attachable is activated first and the rope directly after it, with no frame
        // between, so both start from the drawn positions.
        load->ActivateRopeAttachable();
        ropes->ActivateAllRopes();
        Frames(60);
        const auto idx = rope->GetSolverIndices();
        if (tearable) {
            EXPECT_GT(rope->GetTornCount(), 0);
            // The lower end starts near y = 0. Below -1 the piece has dropped clear; above it, as
            // in the other branch, the rope has only stretched.
            EXPECT_LT(Particle(idx.back()).y, -1.0f) << "the lower piece falls away";
        } else {
            EXPECT_EQ(rope->GetTornCount(), 0);
            EXPECT_GT(Particle(idx.back()).y, -1.0f) << "held up, carrying the weight";
            EXPECT_GT(weight->GetTransform().Position().y, -1.5f);
        }
        // Both attachables go before the next pass, which makes new ones at the same places.
        Sc().Destroy(weight);
        Sc().Destroy(&top->GameObject());
    }
}

TEST_F(RopeHandler, ABallFallingOnARopeStaysOnTopAndPushesItDown) {
    MakeAttachable(kRopeAttachA);
    MakeAttachable(kRopeAttachB);
    DrawAndFinish(kRopeAttachA, kRopeAttachB);
    ASSERT_EQ(ropes->SpawnedRopesInfo.size(), 1u);
    RopeActor* rope = ropes->SpawnedRopesInfo[0]->rope.Get();
    ropes->ActivateAllRopes();
    // The rest height is taken after this, so that the rope's own sag is not mistaken for the push
    // of the ball.
    Frames(30);  // the rope settles
    const auto idx = rope->GetSolverIndices();
    // The middle entry lies near x = 0, halfway between the attachables and right under the ball.
    const int middle = idx[idx.size() / 2];
    const float restY = Particle(middle).y;

    SceneObject* ball = Sc().CreateObject("Ball");
    ball->GetTransform().SetPosition({0.0f, 2.5f, 0.0f});
    ball->AddComponent<SphereCollider>()->Radius = 0.1f;
    auto* body = ball->AddComponent<Rigidbody>();
    // Without this the ball could slip off the rope along z and fall past it.
    body->FreezePositionZ = true;
    ball->AddComponent<RopeCollider>();
    float lowestGap = 1e9f, lowestRope = restY;
    for (int i = 0; i < 90; ++i) {
        Frame();
        // The extremes are kept over all 90 frames, because a ball that bounces or a rope that
        // springs back would hide them at the end. The height is compared with the middle particle
        // only, which suits a ball dropped straight above it.
        lowestGap = std::min(lowestGap, ball->GetTransform().Position().y - Particle(middle).y);
        lowestRope = std::min(lowestRope, Particle(middle).y);
    }
    // The ball's radius is 0.1, so its centre may come within half of that of the particle's
    // height before the check fails.
    EXPECT_GT(lowestGap, 0.05f) << "never through the rope";
    EXPECT_LT(lowestRope, restY - 0.02f) << "the ball pushes the rope down";
    EXPECT_GT(ball->GetTransform().Position().y, Particle(middle).y);
}

}  // namespace
}  // namespace rc::test
