/*
 * Turns a collider description into a Bullet shape, places it in the world and answers geometric
 * queries about it. BuildShape makes the shape; after that a solid attached to a body lives in the
 * body's own shape, while a collider without a body or a trigger on one gets a separate Bullet
 * collision object. Setters store the new value and then either rebuild through Changed, which
 * refreshes the body first and the separate object second, or just move that object. Queries go
 * through ShapeWorld, so they follow the body's current pose.
 */
#include "platform/physics/PhysicsCollider.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <btBulletDynamicsCommon.h>

#include "platform/core/Log.h"
#include "platform/core/MathConstants.h"
#include "platform/physics/BulletConvert.h"
#include "platform/physics/CollisionFilter.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/ShapeGeometry.h"

namespace rc {
namespace {

// Finds the nearest triangle point among the triangles a BVH query hands over.
struct NearestTriangle : btTriangleCallback {
    // The query point, in the mesh's local coordinates, must be set before the search. The best
    // result carries over from one query to the next, so a second, wider query can only improve on
    // the first.
    glm::vec3 p{0.0f};
    glm::vec3 best{0.0f};
    glm::vec3 bestNormal{0.0f, 1.0f, 0.0f};
    float bestDist2 = std::numeric_limits<float>::max();
    bool found = false;
    void processTriangle(btVector3* tri, int, int) override {
        const glm::vec3 a = ToGlm(tri[0]), b = ToGlm(tri[1]), c = ToGlm(tri[2]);
        const glm::vec3 q = ClosestPointOnTriangle(p, a, b, c);
        const float d2 = glm::dot(p - q, p - q);
        if (d2 < bestDist2) {
            bestDist2 = d2;
            best = q;
            const glm::vec3 n = glm::cross(b - a, c - a);
            const float len = glm::length(n);
            // A zero-area triangle has a zero cross product, and dividing by its length would give
            // NaN, so up stands in. Otherwise the normal follows the triangle's winding.
            bestNormal = len > 0.0f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
            found = true;
        }
    }
};

// Half the distance between the centres of the two caps, as height counts the caps too: height 2
// and radius 0.5 give 0.5. A height below the diameter gives 0, a plain sphere.
float CapsuleHalfSegment(const ColliderShape& s) {
    return std::max(0.0f, 0.5f * s.height - s.radius);
}

}  // namespace

// Only builds the shape. Nothing enters Bullet's world until UpdateOwnObject or a rebuild of the
// body puts it there.
PhysicsCollider::PhysicsCollider(PhysicsWorld& world, uint32_t id, const ColliderDesc& desc)
    : world_(&world),
      id_(id),
      shape_(desc.shape),
      center_(desc.center),
      position_(desc.position),
      rotation_(desc.rotation),
      trigger_(desc.isTrigger),
      enabled_(desc.enabled),
      layer_(CollisionLayers::Valid(desc.layer) ? desc.layer : 0),
      friction_(desc.friction),
      bounciness_(desc.bounciness),
      userData_(desc.userData) {
    BuildShape();
}

// Bullet's world holds a raw pointer to the object, so it must be taken out before the members are
// freed. The body's shape is not touched here, so it must have let go of btShape_ by then.
PhysicsCollider::~PhysicsCollider() {
    RemoveOwnObject();
}

// Sizes that are too small are raised and written back to shape_, so that Volume and
// NearestSurface work with the same dimensions as Bullet. An unusable mesh leaves btShape_ null,
// which InWorld turns into false.
void PhysicsCollider::BuildShape() {
    btShape_.reset();
    meshArray_.reset();
    switch (shape_.type) {
        case ShapeType::Box: {
            const glm::vec3 h = glm::max(shape_.halfExtents, glm::vec3(1e-4f));
            shape_.halfExtents = h;
            // The margin is a fifth of the smallest half extent, at most 0.04: a wall with half
            // thickness 0.05 gets 0.01, and anything from 0.2 up gets 0.04.
            auto box = std::make_unique<btBoxShape>(ToBt(h));
            // Bullet keeps its margin inside the box; keep it small for thin walls.
            box->setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
            btShape_ = std::move(box);
            break;
        }
        case ShapeType::Sphere:
            shape_.radius = std::max(shape_.radius, 1e-4f);
            btShape_ = std::make_unique<btSphereShape>(shape_.radius);
            break;
        case ShapeType::Capsule:
            shape_.radius = std::max(shape_.radius, 1e-4f);
            shape_.height = std::max(shape_.height, 2.0f * shape_.radius);
            // Bullet wants the length of the cylinder part alone, without the caps: radius 0.5 and
            // height 2 give 1.
            btShape_ = std::make_unique<btCapsuleShape>(shape_.radius, 2.0f * CapsuleHalfSegment(shape_));
            break;
        case ShapeType::Mesh: {
            const TriangleMeshData* m = shape_.mesh.get();
            // Bullet does not check indices itself, so one past the last vertex would make it read
            // outside the array. An empty or absent mesh is skipped silently; only a non-empty bad
            // one is logged.
            const bool valid = m != nullptr && !m->indices.empty() && m->indices.size() % 3 == 0 &&
                               std::all_of(m->indices.begin(), m->indices.end(),
                                           [m](uint32_t i) { return i < m->vertices.size(); });
            if (!valid) {
                if (m != nullptr && !m->indices.empty())
                    world_->log_.Error("mesh collider: bad triangle indices");
                break;
            }
            // Bullet reads through non-const pointers but never writes.
            meshArray_ = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(m->indices.size() / 3),
                reinterpret_cast<int*>(const_cast<uint32_t*>(m->indices.data())),
                3 * static_cast<int>(sizeof(uint32_t)), static_cast<int>(m->vertices.size()),
                reinterpret_cast<btScalar*>(const_cast<glm::vec3*>(m->vertices.data())),
                static_cast<int>(sizeof(glm::vec3)));
            // The shape points into meshArray_, and the array into the mesh's own vertices and
            // indices without copying, so both must outlive the shape.
            btShape_ = std::make_unique<btBvhTriangleMeshShape>(meshArray_.get(), true);
            break;
        }
    }
    if (btShape_) btShape_->setUserPointer(this);
}

// The centre offset is turned by the collider's rotation before the position is added: position
// (1,0,0), a quarter turn about z and centre (1,0,0) put the shape at (1,1,0). Setters need not
// clear the cache, since a changed input no longer matches the key.
btTransform PhysicsCollider::ShapeLocal() const {
    const float key[10] = {position_.x, position_.y, position_.z, rotation_.x, rotation_.y,
                           rotation_.z, rotation_.w, center_.x,   center_.y,   center_.z};
    if (!local_.value || std::memcmp(key, local_.key, sizeof key) != 0) {
        const btTransform t =
            ToBt(position_, rotation_) * btTransform(btQuaternion::getIdentity(), ToBt(center_));
        if (local_.value)
            *local_.value = t;
        else
            local_.value = std::make_unique<btTransform>(t);
        std::memcpy(local_.key, key, sizeof key);
    }
    return *local_.value;
}

btTransform PhysicsCollider::ShapeWorld() const {
    return body_ != nullptr ? body_->ObjectTransform() * ShapeLocal() : ShapeLocal();
}

float PhysicsCollider::Volume() const {
    switch (shape_.type) {
        case ShapeType::Box:
            return 8.0f * shape_.halfExtents.x * shape_.halfExtents.y * shape_.halfExtents.z;
        case ShapeType::Sphere:
            return 4.0f / 3.0f * kPi * std::pow(shape_.radius, 3.0f);
        case ShapeType::Capsule:
            // Cylinder plus one whole sphere for the two caps: radius 0.5 and height 2 give about
            // 0.785 + 0.524 = 1.309.
            return kPi * shape_.radius * shape_.radius * 2.0f * CapsuleHalfSegment(shape_) +
                   4.0f / 3.0f * kPi * std::pow(shape_.radius, 3.0f);
        case ShapeType::Mesh:
            return 0.0f;
    }
    return 0.0f;
}

// Tells whether the collider should take part, not whether Bullet already has it; objectInWorld_
// records that for the separate object.
bool PhysicsCollider::InWorld() const {
    return enabled_ && btShape_ != nullptr && (body_ == nullptr || body_->Enabled());
}

// A solid on a body is left out because it already collides as part of the body's shape; an object
// of its own would make it collide twice.
bool PhysicsCollider::WantsOwnObject() const {
    return InWorld() && (body_ == nullptr || trigger_);
}

// Can be called repeatedly, and keeps the object allocated for UpdateOwnObject to reuse.
void PhysicsCollider::RemoveOwnObject() {
    if (!object_) return;
    if (objectInWorld_) world_->Bullet().removeCollisionObject(object_.get());
    objectInWorld_ = false;
    // The remembered pointer is used rather than body_, which may have changed since the link was
    // made. Both sides are undone, or the body's object would go on listing this one.
    if (ignoredBodyObject_ != nullptr) {
        ignoredBodyObject_->setIgnoreCollisionCheck(object_.get(), false);
        object_->setIgnoreCollisionCheck(ignoredBodyObject_, false);
    }
    ignoredBodyObject_ = nullptr;
}

// Starts by removing the object because Bullet takes the group and mask only when an object is
// added. If the collider no longer wants one, it simply stays out.
void PhysicsCollider::UpdateOwnObject() {
    RemoveOwnObject();
    if (!WantsOwnObject()) return;
    if (!object_) object_ = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *object_;
    o.setCollisionShape(btShape_.get());
    o.setUserPointer(this);
    o.setUserIndex(PhysicsWorld::kColliderTag);
    o.setFriction(friction_);
    o.setRestitution(bounciness_);
    int flags = trigger_ ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    // A trigger on a static body counts as static, like a collider without a body.
    const bool riding = body_ != nullptr && body_->Type() != BodyType::Static;
    flags |= riding ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    o.setCollisionFlags(flags);
    // Static colliders rest so that static pairs are never tested; riding triggers stay awake.
    o.forceActivationState(riding ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    // The pose must be set before adding, as Bullet computes the broadphase box from it at that
    // point.
    o.setWorldTransform(ShapeWorld());
    // Keeps a trigger from reporting an overlap with the very body it rides on. Each call records
    // the exception on one object only, hence the pair.
    if (body_ != nullptr && body_->rigid_) {
        o.setIgnoreCollisionCheck(body_->rigid_.get(), true);
        body_->rigid_->setIgnoreCollisionCheck(&o, true);
        ignoredBodyObject_ = body_->rigid_.get();
    }
    world_->Bullet().addCollisionObject(&o, static_cast<int>(world_->LayerGroup(layer_)),
                                        static_cast<int>(world_->LayerMask(layer_)));
    objectInWorld_ = true;
}

// The cheap path for a pure move: the object stays in the world and only its pose and broadphase
// box are refreshed. It does nothing for a solid on a body, which has no object of its own.
void PhysicsCollider::SyncOwnObjectPose() {
    if (!objectInWorld_) return;
    object_->setWorldTransform(ShapeWorld());
    world_->Bullet().updateSingleAabb(object_.get());
}

// The separate object comes last because UpdateOwnObject reads the body's pose and Bullet object
// as the rebuild left them. With forget set, the world first drops what it remembers about this
// collider.
void PhysicsCollider::Changed(bool forget) {
    if (forget) world_->Forget(*this);
    if (body_ != nullptr) body_->RebuildShape();
    UpdateOwnObject();
}

void PhysicsCollider::SetShape(const ColliderShape& shape) {
    shape_ = shape;
    RemoveOwnObject();
    // Keep the old Bullet shape alive until the body no longer refers to it.
    std::unique_ptr<btCollisionShape> oldShape = std::move(btShape_);
    // The array is kept alongside the old shape, which still points into it until Changed has
    // rebuilt the body.
    std::unique_ptr<btTriangleIndexVertexArray> oldMesh = std::move(meshArray_);
    BuildShape();
    Changed(false);
}

// Moving a solid within a body alters the body's shape and so needs a rebuild; a trigger or a lone
// collider only has to be moved.
void PhysicsCollider::SetCenter(glm::vec3 center) {
    center_ = center;
    if (body_ != nullptr && !trigger_)
        Changed(false);
    else
        SyncOwnObjectPose();
}

void PhysicsCollider::SetPose(glm::vec3 position, glm::quat rotation) {
    // Must be read before the pose changes, to know where the collider used to be.
    const Aabb before = Bounds();
    position_ = position;
    rotation_ = rotation;
    if (body_ != nullptr && !trigger_) {
        Changed(false);
        return;
    }
    SyncOwnObjectPose();
    if (body_ == nullptr && objectInWorld_) {
        // Bullet does not wake bodies resting on a static collider that moves.
        Aabb swept = Bounds();
        // Covers both the old and the new place, so bodies that lost their support wake as well as
        // those now touched: a move from x 0..1 to 5..6 wakes the whole range 0..6.
        swept.min = glm::min(swept.min, before.min);
        swept.max = glm::max(swept.max, before.max);
        world_->WakeBodiesNear(swept);
    }
}

// The switch moves the collider between the body's shape and an object of its own, so both are
// rebuilt and old contacts forgotten.
void PhysicsCollider::SetTrigger(bool trigger) {
    if (trigger == trigger_) return;
    trigger_ = trigger;
    Changed(true);
}

void PhysicsCollider::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Changed(true);
}

void PhysicsCollider::SetLayer(int layer) {
    layer_ = CollisionLayers::Valid(layer) ? layer : 0;
    Changed(false);
}

uint32_t PhysicsCollider::FilterWord() const {
    return LayerFilterWord(layer_, world_->Layers().Mask(layer_));
}

// A separate object takes the value directly, while a solid on a body passes it on through a
// rebuild. An object out of the world picks it up in the next UpdateOwnObject.
void PhysicsCollider::SetFriction(float friction) {
    friction_ = friction;
    if (objectInWorld_) object_->setFriction(friction);
    if (body_ != nullptr && !trigger_) body_->RebuildShape();
}

void PhysicsCollider::SetBounciness(float bounciness) {
    bounciness_ = bounciness;
    if (objectInWorld_) object_->setRestitution(bounciness);
    if (body_ != nullptr && !trigger_) body_->RebuildShape();
}

glm::vec3 PhysicsCollider::WorldCenter() const {
    return ToGlm(ShapeWorld().getOrigin());
}

glm::quat PhysicsCollider::WorldRotation() const {
    return ToGlm(ShapeWorld().getRotation());
}

namespace {

// Writes 12 floats, the rotation row by row and then the origin, and returns the next free slot.
float* PutTransform(const btTransform& t, float* out) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) *out++ = t.getBasis()[r][c];
    for (int c = 0; c < 3; ++c) *out++ = t.getOrigin()[c];
    return out;
}

}  // namespace

void PhysicsCollider::WorldPose(glm::vec3& center, glm::quat& rotation) const {
    // Most colliders do not move between reads (static ones never): the answer is reused when
    // every input is the same, bit for bit, so it is exactly what computing it afresh gives.
    float key[PoseCache::kWords] = {};
    // With a body the key takes 12 + 12 + 10 = 34 floats, exactly kWords. Without one only 10 are
    // used and the rest must stay zero, because the whole array is compared.
    float* k = key;
    if (body_ != nullptr) {
        k = PutTransform(body_->BulletTransform(), k);
        k = PutTransform(body_->ComInverse(), k);
    }
    const float local[10] = {position_.x, position_.y, position_.z, rotation_.x, rotation_.y,
                             rotation_.z, rotation_.w, center_.x,   center_.y,   center_.z};
    std::memcpy(k, local, sizeof local);
    if (!pose_.valid || pose_.body != body_ || std::memcmp(key, pose_.key, sizeof key) != 0) {
        const btTransform t = ShapeWorld();
        pose_.center = ToGlm(t.getOrigin());
        pose_.rotation = ToGlm(t.getRotation());
        pose_.body = body_;
        std::memcpy(pose_.key, key, sizeof key);
        pose_.valid = true;
    }
    center = pose_.center;
    rotation = pose_.rotation;
}

Aabb PhysicsCollider::Bounds() const {
    const btTransform t = ShapeWorld();
    // Without a shape the result is a box of zero size at the collider's place.
    if (!btShape_) {
        const glm::vec3 c = ToGlm(t.getOrigin());
        return {c, c};
    }
    btVector3 lo, hi;
    btShape_->getAabb(t, lo, hi);
    return {ToGlm(lo), ToGlm(hi)};
}

// Works in the mesh's local coordinates. Without a shape it returns the point itself at the
// largest float distance.
SurfacePoint PhysicsCollider::MeshSurface(glm::vec3 p) const {
    SurfacePoint s;
    s.point = p;
    s.distance = std::numeric_limits<float>::max();
    if (!btShape_) return s;
    auto* mesh = static_cast<btBvhTriangleMeshShape*>(btShape_.get());
    btVector3 lo, hi;
    mesh->getAabb(btTransform::getIdentity(), lo, hi);
    // Search a box around the point that grows until it holds a triangle, then once more with
    // the found distance so that no nearer triangle outside the first box is missed.
    const glm::vec3 outside = glm::max(glm::max(ToGlm(lo) - p, p - ToGlm(hi)), glm::vec3(0.0f));
    // Starts from the distance to the mesh's bounding box: with a box of 0..1 on each axis, the
    // point (4, 5, 0.5) starts at 5. The minimum matters for points inside the box, where a reach
    // of 0 would never grow by doubling.
    float reach = std::max(glm::length(outside), 1e-3f);
    NearestTriangle search;
    search.p = p;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const btVector3 r(reach, reach, reach);
        mesh->processAllTriangles(&search, ToBt(p) - r, ToBt(p) + r);
        if (search.found) {
            const float d = std::sqrt(search.bestDist2);
            // A triangle reported by the box can have its nearest point beyond reach. With reach 1
            // and a hit at 1.5, another triangle at 1.2 straight along an axis would have been
            // missed, so the box is widened to 1.5.
            if (d > reach)
                mesh->processAllTriangles(&search, ToBt(p) - btVector3(d, d, d),
                                          ToBt(p) + btVector3(d, d, d));
            break;
        }
        reach *= 2.0f;
    }
    if (!search.found) return s;
    s.point = search.best;
    s.distance = std::sqrt(search.bestDist2);
    // Off the surface the normal points towards the query point, whichever side it is on. Almost
    // on it that direction is mere rounding noise, so the triangle's own normal is used.
    if (s.distance > 1e-6f) {
        s.normal = (p - s.point) / s.distance;
    } else {
        s.normal = search.bestNormal;
    }
    return s;
}

// Solves in the shape's local space, where box, sphere and capsule are centred on the origin. The
// transform only turns and shifts, so the distance holds in the world unchanged.
SurfacePoint PhysicsCollider::NearestSurface(glm::vec3 point) const {
    const btTransform t = ShapeWorld();
    const glm::vec3 local = ToGlm(t.invXform(ToBt(point)));
    SurfacePoint s;
    switch (shape_.type) {
        case ShapeType::Box:
            s = BoxSurfacePoint(local, shape_.halfExtents);
            break;
        case ShapeType::Sphere:
            s = SphereSurfacePoint(local, shape_.radius);
            break;
        case ShapeType::Capsule:
            s = CapsuleSurfacePoint(local, shape_.radius, CapsuleHalfSegment(shape_));
            break;
        case ShapeType::Mesh:
            s = MeshSurface(local);
            break;
    }
    s.point = ToGlm(t * ToBt(s.point));
    // A direction must only be turned; the full transform would add the position to it.
    s.normal = ToGlm(t.getBasis() * ToBt(s.normal));
    return s;
}

glm::vec3 PhysicsCollider::ClosestPoint(glm::vec3 point) const {
    const SurfacePoint s = NearestSurface(point);
    // Zero or negative distance means on or inside the shape. Mesh distances are never negative,
    // so a point enclosed by a mesh still gets the nearest surface point.
    return s.distance <= 0.0f ? point : s.point;
}

}  // namespace rc
