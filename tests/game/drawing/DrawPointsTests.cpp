/*
 * Follows a pointer stroke through its effects: markers on the drawing plane, probes for
 * attachables at both ends, and the trail and finger effect. The fixture supplies the scene and
 * the Press, MoveTo and Release steps; the tests then read markers and probes from dp and the
 * stored attachment results from brain. One test destroys the handler and makes a new one to check
 * the pool, and the last sets up attachables directly, without a stroke.
 */
#include "DrawingFixture.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/TrailRenderer.h"
#include "platform/rope/RopeCollider.h"

namespace rc::test {
namespace {

using StrokeCapture = DrawingFixture;

TEST_F(StrokeCapture, ThePointerMapsOntoThePlaneZZero) {
    pointer->position = {540.0f, 960.0f};  // top right corner of the portrait screen
    Frame();
    const glm::vec3 p = dp->CurrentPos();
    // The two expected values keep the screen's proportions: 3.2476 / 5.7735 = 540 / 960 = 0.5625.
    EXPECT_NEAR(p.x, 3.2476f, 1e-3f);
    EXPECT_NEAR(p.y, 5.7735f, 1e-3f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(dp->CurrentMousePosition, p);
    EXPECT_NEAR(glm::distance(dp->EndPointTransform->GetTransform().Position(), p), 0.0f, 1e-3f);
    EXPECT_FALSE(dp->StartPointTransform) << "only the end marker is made here";
}

TEST_F(StrokeCapture, TheEndProbeRefusesAttachablesTooCloseToTheStart) {
    // Both attachables overlap the end probe; the near one's surface is within the minimum
    // length of the start, so only the far one can be taken.
    RopeAttachable* near = MakeAttachable({0.25f, 0.0f}, 0.2f, "Near");
    RopeAttachable* far = MakeAttachable({0.6f, 0.1f}, 0.1f, "Far");
    Press({0.0f, 0.0f});
    MoveTo({0.45f, 0.0f});
    // Near's closest point to the end probe is about 0.45 from the start and Far's about 0.52, so
    // 0.48 falls between them. The limit is set after the move, so the stroke itself ran under the
    // earlier value.
    rs->MinimumRopeLength = 0.48f;
    RopeAttachmentInfo end = dp->GetValidEndAttachment();
    EXPECT_TRUE(end.found);
    EXPECT_EQ(end.attachable.Get(), far);

    // The distance is measured from the near attachable's closest point; at exactly that
    // distance it is still refused.
    far->GameObject().SetActive(false);
    // With Far inactive, Near is the only candidate. The marker positions are read back instead of
    // reusing the stroke's coordinates, because the boundary check needs exactly the floats the
    // probe works with.
    const glm::vec3 endPos = dp->EndPointTransform->GetTransform().Position();
    const glm::vec3 startPos = dp->StartPointTransform->GetTransform().Position();
    rs->MinimumRopeLength = glm::distance(near->MainCollider->ClosestPoint(endPos), startPos);
    EXPECT_FALSE(dp->GetValidEndAttachment().found);
    // One representable step below the measured distance is enough for acceptance, so the distance
    // has to be strictly greater than the minimum.
    rs->MinimumRopeLength = std::nextafter(rs->MinimumRopeLength, 0.0f);
    EXPECT_EQ(dp->GetValidEndAttachment().attachable.Get(), near);
}

TEST_F(StrokeCapture, AnAttachableOnAParentObjectIsNotFound) {
    RopeAttachable* parent = MakeAttachable({-1.0f, 1.0f}, 0.01f, "Parent");
    SceneObject* child = Sc().CreateObject("Child", &parent->GameObject());
    child->AddComponent<SphereCollider>()->Radius = 0.2f;
    child->GetComponent<SphereCollider>()->Refresh();
    // Moves the attachable away so that only the child's collider lies under the press. The child
    // is placed after its parent because moving the parent carries it along.
    parent->GetTransform().SetPosition({-1.0f, 3.0f, 0.0f});
    child->GetTransform().SetPosition({-1.0f, 1.0f, 0.0f});
    // The objects were moved by hand between frames; the sync brings physics up to date before the
    // press probes it.
    physics->SyncAll();
    Press({-1.0f, 1.0f});
    // The probe meets the child's collider, but RopeAttachable sits on the parent, and the search
    // does not climb to it.
    EXPECT_FALSE(brain->HasValidStartAttachment);
    EXPECT_FALSE(brain->GetAttachmentInfo(1).found);
}

TEST_F(StrokeCapture, TheControllerKeepsTheProbeResultsUntilTheyAreReplaced) {
    RopeAttachable* a = MakeAttachable({-2.0f, 0.0f});
    MakeAttachable({2.0f, 0.0f});
    DrawWithoutRelease(Line({-2.0f, 0.0f}, {2.0f, 0.0f}, 0.1f));
    Release();
    EXPECT_TRUE(brain->HasValidStartAttachment);
    EXPECT_TRUE(brain->HasValidEndAttachment);
    EXPECT_EQ(brain->GetAttachmentInfo(1).attachable.Get(), a);
    EXPECT_EQ(brain->GetAttachmentInfo(1).attachable.Get(), a) << "reading clears nothing";
    // Index 1 is the start attachment; 0 and 3 lie outside the valid indices and give an empty
    // result.
    EXPECT_FALSE(brain->GetAttachmentInfo(0).found);
    EXPECT_FALSE(brain->GetAttachmentInfo(3).found);
    // A finished game hides the attachment from the query but does not erase it: the stored flag
    // stays true.
    rs->GameFinished = true;
    EXPECT_FALSE(brain->GetAttachmentInfo(1).found);
    EXPECT_TRUE(brain->HasValidStartAttachment);
    rs->GameFinished = false;
    Frames(5);

    // A second stroke starting on nothing: the start is replaced at the press, the end only at
    // the release.
    Press({0.0f, -3.0f});
    EXPECT_FALSE(brain->HasValidStartAttachment);
    EXPECT_TRUE(brain->HasValidEndAttachment);
    MoveTo({1.0f, -3.0f});
    Release();
    EXPECT_FALSE(brain->HasValidEndAttachment);
}

TEST_F(StrokeCapture, ReleasingClearsTheTrailAndHidesTheOneFingerEffect) {
    DrawWithoutRelease(Line({-1.0f, 2.0f}, {1.0f, 2.0f}, 0.1f));
    Frame();
    TrailRenderer* trail = dp->TouchTrail.Get();
    ASSERT_TRUE(trail);
    SceneObject* fx = dp->ActiveASMRTrail.Get();
    ASSERT_TRUE(fx);
    EXPECT_TRUE(fx->ActiveSelf());
    EXPECT_EQ(fx->Parent(), dp->EndPointTransform.Get());
    // Two advances 0.01 s apart leave more than one point in the trail; without them the release
    // would have nothing visible to clear.
    trail->Advance(Sc().GetTime().time);
    trail->Advance(Sc().GetTime().time + 0.01);
    ASSERT_GT(trail->PointCount(), 1u);
    Release();
    EXPECT_LE(trail->PointCount(), 1u) << "only the point recorded after the clear remains";
    EXPECT_FALSE(fx->ActiveSelf());
    Frames(3);
    Press({0.0f, 4.0f});  // the markers of the retained rod are still there
    // The second press shows the same effect object again instead of taking another.
    EXPECT_EQ(dp->ActiveASMRTrail.Get(), fx);
    EXPECT_TRUE(fx->ActiveSelf());
}

TEST_F(StrokeCapture, MarkersAndTheFingerEffectGoBackToThePoolWithTheHandler) {
    // A kept stroke leaves its markers out; a lone tap is discarded and returns them itself.
    const struct {
        const char* name;
        std::vector<glm::vec2> stroke;
    } cases[] = {{"kept line", Line({-1.0f, 2.0f}, {1.0f, 2.0f}, 0.1f)},
                 {"lone tap", {{0.7f, -1.2f}, {0.7f, -1.2f}}}};
    const auto empty = engine->Assets().GetTemplate("templates/Empty");
    const auto effect = engine->Assets().GetTemplate("templates/Marker");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t objectsAfterFirstRound = 0;
        // The first round may create pooled objects, so the object count after it is the baseline.
        // Later rounds have to reuse those objects, and any growth means something was not
        // returned.
        for (int n = 0; n < 3; ++n) {
            DrawWithoutRelease(c.stroke);
            Release();
            Frames(5);
            // Both pointers are taken while the handler still exists, since the checks below look
            // at these objects after it is destroyed.
            SceneObject* start = dp->StartPointTransform.Get();
            SceneObject* fx = dp->ActiveASMRTrail.Get();
            ASSERT_TRUE(fx);
            Sc().Destroy(handler);
            Frame();
            EXPECT_FALSE(fx->ActiveSelf());
            EXPECT_EQ(engine->Pool().IdleCount(*effect), 1u);
            // No parent at all also passes; only staying under the end marker fails.
            EXPECT_FALSE(fx->Parent() && fx->Parent()->Name() == "End Point")
                << "the effect leaves the marker";
            // Null after a lone tap, whose discarded stroke has already given its markers back.
            if (start) {
                EXPECT_FALSE(start->ActiveSelf());
            }
            EXPECT_GE(engine->Pool().IdleCount(*empty), 2u);
            if (n == 0)
                objectsAfterFirstRound = Sc().ObjectCount();
            else
                EXPECT_EQ(Sc().ObjectCount(), objectsAfterFirstRound) << "round " << n;
            // The round outlives the handler, so it is put back into the drawing state before the
            // next pass gets its new handler.
            round->SetInGameState(InGameState::InGameDrawing);
            MakeHandler();
        }
    }
}

TEST_F(StrokeCapture, AttachablesSetUpOnceAndStayKinematicUnlessDynamic) {
    SceneObject* o = Sc().CreateObject("Crate");
    o->AddComponent<SphereCollider>();
    Rigidbody* existing = o->AddComponent<Rigidbody>();
    auto* a = o->AddComponent<RopeAttachable>();
    a->Mass = 3.0f;
    a->Drag = 0.5f;
    a->SetUpAttachable();
    EXPECT_EQ(a->rb.Get(), existing) << "the body already there is stored, no second one";
    ASSERT_EQ(a->mySimColliders.size(), 1u);
    EXPECT_EQ(a->MainCollider.Get(), o->GetComponent<Collider>());
    EXPECT_TRUE(a->isSetUp);
    a->SetUpAttachable();
    // Counted after two set-ups: a second body or rope collider on this object would raise the
    // number.
    EXPECT_EQ(o->Components().size(), 4u) << "a second set-up adds nothing";
    a->OnValidate();  // edited values reach the body only once it is set up
    EXPECT_FLOAT_EQ(existing->Mass, 3.0f);
    EXPECT_FLOAT_EQ(existing->Drag, 0.5f);

    // A level instance of it starts kinematic; attaching a line mutes its rope colliders.
    auto* b = Sc().CreateObject("Plain")->AddComponent<RopeAttachable>();
    // This object starts with neither body nor collider, so set-up has to add the body itself,
    // unlike the crate above.
    b->SetUpAttachable();
    ASSERT_TRUE(b->rb);
    b->Awake();
    EXPECT_TRUE(b->rb->IsKinematic);
    b->OnAttachedToRope();
    EXPECT_EQ(b->mySimColliders.at(0)->Filter, RopeAttachable::kAttachedFilter);
    b->ActivateRopeAttachable();
    EXPECT_TRUE(b->rb->IsKinematic) << "a static attachable never becomes free";
    // The flag takes effect at activation: the same attachable stayed kinematic a moment ago and
    // is freed by the next call, with no new set-up.
    b->isDynamic = true;
    b->ActivateRopeAttachable();
    EXPECT_FALSE(b->rb->IsKinematic);
}

}  // namespace
}  // namespace rc::test
