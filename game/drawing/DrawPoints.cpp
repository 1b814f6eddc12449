/*
 * Converts screen points to world points and keeps the pooled markers, finger trail and touch
 * effect that go with a stroke. CurrentPosAt is the step the rest leans on: it creates and moves
 * the end marker, the start marker is placed from its result, and Update makes the trail and
 * effect follow the end marker. The two attachment searches share Probe but keep separate collider
 * buffers. OnDestroy hands whatever is still spawned back to the pool.
 */
#include "game/drawing/DrawPoints.h"

#include "game/drawing/RopeAttachable.h"
#include "game/drawing/RopeSettings.h"
#include "platform/app/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(DrawPoints, "DrawPoints") {
    t.Field("EmptyTemplate", &DrawPoints::EmptyTemplate)
        .Field("TouchTrail", &DrawPoints::TouchTrail)
        .Field("ASMRTrailFX", &DrawPoints::ASMRTrailFX)
        .Field("AttachmentRadius", &DrawPoints::AttachmentRadius);
}

void DrawPoints::Awake() {
    rs = GetComponent<RopeSettings>();
}

void DrawPoints::SpawnEndTransform() {
    if (EndPointTransform) return;
    SceneObject* marker =
        Require<ObjectPool>().Spawn(EmptyTemplate, glm::vec3(0.0f), glm::identity<glm::quat>(), nullptr);
    EndPointTransform = marker;
    marker->SetParent(nullptr, true);
    marker->SetName("End Point");
}

// The marker is created once per stroke but moved on every call. CurrentPos also creates and moves
// the end marker, so both exist afterwards.
void DrawPoints::SpawnStartTransform() {
    if (!StartPointTransform) {
        SceneObject* marker =
            Require<ObjectPool>().Spawn(EmptyTemplate, glm::vec3(0.0f), glm::identity<glm::quat>(), nullptr);
        StartPointTransform = marker;
        marker->SetName("Start Point");
    }
    const glm::vec3 p = CurrentPos();
    StartPointTransform->GetTransform().SetPosition(p);
}

glm::vec3 DrawPoints::CurrentPos() {
    const glm::vec3 p = Require<Input>().MousePosition();
    return CurrentPosAt(glm::vec2(p.x, p.y));
}

glm::vec3 DrawPoints::CurrentPosAt(glm::vec2 screen) {
    // Must come first: the marker is dereferenced below whether or not there is a camera.
    SpawnEndTransform();
    CurrentMousePosition = glm::vec3(screen, 0.0f);
    // Without a main camera the pixel coordinates themselves serve as the world position.
    if (Camera* cam = Require<RenderSystem>().MainCamera()) {
        // Depth of the plane z = 0 seen from a camera that looks along +z.
        CurrentMousePosition.z = -cam->Position().z;
        CurrentMousePosition = cam->ScreenToWorldPoint(CurrentMousePosition);
    }
    // The marker takes the projected point as it is; the flattening to z = 0 that follows affects
    // the stored and returned position only.
    EndPointTransform->GetTransform().SetPosition(CurrentMousePosition);
    CurrentMousePosition.z = 0.0f;
    return CurrentMousePosition;
}

int DrawPoints::Probe(const glm::vec3& centre, std::array<Collider*, kProbeCapacity>& buffer) {
    // Clears pointers left by the previous probe, whose colliders may be gone by now.
    buffer.fill(nullptr);
    PhysicsSystem* physics = GetScene().System<PhysicsSystem>();
    if (!physics) return 0;
    return physics->OverlapSphere(centre, AttachmentRadius, buffer.data(), kProbeCapacity);
}

RopeAttachmentInfo DrawPoints::GetValidStartAttachment() {
    SpawnStartTransform();
    const int n = Probe(StartPointTransform->GetTransform().Position(), StartAttachmentColliders);
    for (int i = 0; i < n; ++i) {
        Collider* c = StartAttachmentColliders[static_cast<size_t>(i)];
        if (!c) continue;
        if (RopeAttachable* a = c->GameObject().GetComponent<RopeAttachable>()) return {true, a};
    }
    return RopeAttachmentInfo::None();
}

// Unlike the start search, this one does not move its marker to the pointer first: it probes where
// the last CurrentPosAt left it.
RopeAttachmentInfo DrawPoints::GetValidEndAttachment() {
    SpawnEndTransform();
    const glm::vec3 end = EndPointTransform->GetTransform().Position();
    const int n = Probe(end, EndAttachmentColliders);
    // Without a start marker (the press went to another handler) every distance is measured
    // from the origin.
    const glm::vec3 start =
        StartPointTransform ? StartPointTransform->GetTransform().Position() : glm::vec3(0.0f);
    // Without rope settings on this object a minimum length of 0.5 applies.
    const float minLength = rs ? rs->MinimumRopeLength : 0.5f;
    for (int i = 0; i < n; ++i) {
        Collider* c = EndAttachmentColliders[static_cast<size_t>(i)];
        if (!c) continue;
        RopeAttachable* a = c->GameObject().GetComponent<RopeAttachable>();
        if (!a) continue;
        // The length is measured from the start to the point of the attachable's main collider
        // nearest the end marker, not to the marker itself. With a minimum of 0.5, a point 0.4
        // from the start is passed over and the search goes on, while one at 0.6 is taken; exactly
        // 0.5 is still too short.
        const glm::vec3 p = a->MainCollider ? a->MainCollider->ClosestPoint(end) : end;
        if (glm::distance(p, start) > minLength) return {true, a};
    }
    return RopeAttachmentInfo::None();
}

void DrawPoints::RemoveStartTransform() {
    if (SceneObject* m = StartPointTransform.Get()) Require<ObjectPool>().Despawn(m);
    // An empty reference makes the next SpawnStartTransform fetch a marker, and tells DrawRod that
    // no stroke is under way.
    StartPointTransform.Reset();
}

void DrawPoints::RemoveEndPointTransform() {
    if (SceneObject* m = EndPointTransform.Get()) Require<ObjectPool>().Despawn(m);
    EndPointTransform.Reset();
}

void DrawPoints::OnDestroy() {
    // The effect first: it rides under the end marker, which may already be back in the pool.
    if (SceneObject* fx = ActiveASMRTrail.Get()) Require<ObjectPool>().Despawn(fx);
    ActiveASMRTrail.Reset();
    RemoveEndPointTransform();
    RemoveStartTransform();
}

void DrawPoints::Update() {
    const Input& input = Require<Input>();
    const bool held = input.GetMouseButton(0);
    if (SceneObject* end = EndPointTransform.Get()) {
        const glm::vec3 p = end->GetTransform().Position();
        if (TrailRenderer* trail = TouchTrail.Get()) trail->GetTransform().SetPosition(p);
        // Spawned once, on the first held frame with an end marker, and then kept: line by line
        // below it is moved and switched on or off, so later strokes reuse the same instance.
        if (!ActiveASMRTrail && held && ASMRTrailFX) {
            const Transform& et = end->GetTransform();
            ActiveASMRTrail = Require<ObjectPool>().Spawn(ASMRTrailFX, et.Position(), et.Rotation(), end);
        }
        if (SceneObject* fx = ActiveASMRTrail.Get()) fx->GetTransform().SetPosition(p);
    }
    // The trail is emptied on release so that the next stroke does not draw a streak from where
    // this one ended.
    if (input.GetMouseButtonUp(0))
        if (TrailRenderer* trail = TouchTrail.Get()) trail->Clear();
    if (SceneObject* fx = ActiveASMRTrail.Get()) fx->SetActive(held);
}

}  // namespace rc
