/*
 * Owns the bodies and colliders of a Bullet world, steps it, gathers contact events and answers
 * overlap and ray queries. A Bullet object carries a tag and a pointer to its wrapper, through
 * which contacts and hits find their collider. A step runs one or more Bullet steps and, after
 * each, the listeners for the sub-steps it covered; its events stay readable until the next step.
 * Destroying bodies or colliders is refused while a step runs.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>

#include <btBulletDynamicsCommon.h>

#include "platform/core/Log.h"
#include "platform/physics/BulletConvert.h"
#include "platform/physics/CcdWorld.h"
#include "platform/physics/CollisionFilter.h"
#include "platform/physics/ContactTracker.h"

namespace rc {
namespace {

// Broadphase pairs pass the same category/mask test as the rope solver's filter words, with
// 32-bit layer sets: group = the layer's bit, mask = its row of the layer matrix.
struct LayerPairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        return CategoriesCollide(static_cast<uint32_t>(a->m_collisionFilterGroup),
                                 static_cast<uint32_t>(a->m_collisionFilterMask),
                                 static_cast<uint32_t>(b->m_collisionFilterGroup),
                                 static_cast<uint32_t>(b->m_collisionFilterMask));
    }
};

// Materials combine by averaging, as game engines do by default (Bullet multiplies).
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return 0.5f * (a->getFriction() + b->getFriction());
}
// A bounciness of 1 against 0 gives 0.5; multiplied, a dead floor would cancel the ball's bounce
// entirely.
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return 0.5f * (a->getRestitution() + b->getRestitution());
}

// Calls f for every collision object whose broadphase box meets a box, in broadphase order.
template <class F>
struct LeafVisitor : btDbvt::ICollide {
    F& f;
    explicit LeafVisitor(F& fn) : f(fn) {}
    void Process(const btDbvtNode* leaf) override {
        const auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
        f(static_cast<btCollisionObject*>(proxy->m_clientObject));
    }
};

}  // namespace

// The world keeps pointers to the four parts declared above it, so the declaration order matters:
// they are built before it and destroyed after it.
struct PhysicsWorld::Parts {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    CcdWorld world{&dispatcher, &broadphase, &solver, &config};
    LayerPairFilter filter;
    btNodeStack stack;  // kept for traversals so that queries allocate nothing

    template <class F>
    void VisitBox(const btVector3& lo, const btVector3& hi, F f) {
        LeafVisitor<F> visitor(f);
        const btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
        // The broadphase keeps moving and resting objects in two trees, so both have to be walked.
        // Only boxes are compared; a caller that needs the exact shape tests it itself.
        for (btDbvt& set : broadphase.m_sets) set.collideTVNoStackAlloc(set.m_root, volume, stack, visitor);
    }
};

PhysicsWorld::PhysicsWorld(Log& log)
    : log_(log), parts_(std::make_unique<Parts>()), contacts_(std::make_unique<ContactTracker>()) {
    // These callbacks are Bullet globals, so the averaging applies to every Bullet world in the
    // process.
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
    btDiscreteDynamicsWorld& w = parts_->world;
    w.setGravity(btVector3(0.0f, 0.0f, 0.0f));  // applied by the bodies themselves
    w.getPairCache()->setOverlapFilterCallback(&parts_->filter);
    // Only moving objects need their boxes refreshed; anything we move updates its own box.
    w.setForceUpdateAllAabbs(false);
    parts_->stack.reserve(128);
}

// The colliders are freed before the bodies, so the bodies first leave the Bullet world and drop
// their pointers to them.
PhysicsWorld::~PhysicsWorld() {
    for (auto& body : bodies_) {
        body->Remove();
        body->colliders_.clear();
        body->solids_.clear();
    }
    colliders_.clear();
    bodies_.clear();
}

btDiscreteDynamicsWorld& PhysicsWorld::Bullet() {
    return parts_->world;
}

uint32_t PhysicsWorld::LayerGroup(int layer) const {
    return CollisionLayers::Bit(layer);
}

uint32_t PhysicsWorld::LayerMask(int layer) const {
    return layers_.Mask(layer);
}

// Bodies and colliders draw their ids from one counter. The world owns the body, and the returned
// pointer stays valid while the list grows, until DestroyBody.
PhysicsBody* PhysicsWorld::CreateBody(const BodyDesc& desc) {
    bodies_.push_back(std::unique_ptr<PhysicsBody>(new PhysicsBody(*this, nextId_++, desc)));
    return bodies_.back().get();
}

// Turns the body's colliders into standalone ones, their frames going from body-relative to world:
// an offset of (1,0,0) on an unrotated body at (0,5,0) becomes (1,5,0). Null is ignored.
void PhysicsWorld::DestroyBody(PhysicsBody* body) {
    if (body == nullptr) return;
    if (stepping_) {
        log_.Error("physics: a body cannot be destroyed during the step");
        return;
    }
    // Its colliders stay where they are, as static colliders.
    const std::vector<PhysicsCollider*> colliders = body->colliders_;
    const btTransform object = body->ObjectTransform();
    for (PhysicsCollider* c : colliders) {
        c->RemoveOwnObject();
        const btTransform frame = object * ToBt(c->position_, c->rotation_);
        c->body_ = nullptr;
        c->position_ = ToGlm(frame.getOrigin());
        c->rotation_ = ToGlm(frame.getRotation());
    }
    body->colliders_.clear();
    body->solids_.clear();
    body->Remove();
    auto it = std::find_if(bodies_.begin(), bodies_.end(), [body](const auto& b) { return b.get() == body; });
    if (it != bodies_.end()) bodies_.erase(it);
    // Only now, with the body out of the world and the links cut, do the colliders refresh their
    // own objects, from the list copied earlier.
    for (PhysicsCollider* c : colliders) c->UpdateOwnObject();
}

// The pose in desc is relative to the body when one is given. The link is set before Changed, so
// that it sees where the collider belongs.
PhysicsCollider* PhysicsWorld::CreateCollider(const ColliderDesc& desc, PhysicsBody* body) {
    colliders_.push_back(std::unique_ptr<PhysicsCollider>(new PhysicsCollider(*this, nextId_++, desc)));
    PhysicsCollider* c = colliders_.back().get();
    if (body != nullptr) {
        c->body_ = body;
        body->colliders_.push_back(c);
    }
    c->Changed(false);
    return c;
}

void PhysicsWorld::DestroyCollider(PhysicsCollider* collider) {
    if (collider == nullptr) return;
    if (stepping_) {
        log_.Error("physics: a collider cannot be destroyed during the step");
        return;
    }
    // Comes first, while the collider still exists, so that the tracker and the pending events let
    // go of it and delivery can skip it.
    Forget(*collider);
    collider->RemoveOwnObject();
    if (PhysicsBody* body = collider->body_) {
        auto& list = body->colliders_;
        list.erase(std::remove(list.begin(), list.end(), collider), list.end());
        collider->body_ = nullptr;
        body->RebuildShape();
    }
    auto it = std::find_if(colliders_.begin(), colliders_.end(),
                           [collider](const auto& c) { return c.get() == collider; });
    if (it != colliders_.end()) colliders_.erase(it);
}

// Moves a collider to another body, or to a world pose when body is null. Passing the current body
// works too: the collider leaves its list and joins it again with the new pose.
void PhysicsWorld::AttachCollider(PhysicsCollider& collider, PhysicsBody* body, glm::vec3 position,
                                  glm::quat rotation) {
    collider.RemoveOwnObject();
    if (PhysicsBody* old = collider.body_) {
        auto& list = old->colliders_;
        list.erase(std::remove(list.begin(), list.end(), &collider), list.end());
        collider.body_ = nullptr;
        old->RebuildShape();
    }
    collider.position_ = position;
    collider.rotation_ = rotation;
    collider.body_ = body;
    if (body != nullptr) body->colliders_.push_back(&collider);
    collider.Changed(false);
}

void PhysicsWorld::Forget(const PhysicsCollider& collider) {
    contacts_->Forget(collider, events_);
}

// The tag tells what the user pointer points to, so it is checked before the cast. A standalone
// object is one collider and ignores childIndex; in a body's object childIndex picks the collider.
PhysicsCollider* PhysicsWorld::Resolve(const btCollisionObject* object, int childIndex) {
    if (object == nullptr) return nullptr;
    if (object->getUserIndex() == kColliderTag)
        return static_cast<PhysicsCollider*>(object->getUserPointer());
    if (object->getUserIndex() == kBodyTag)
        return static_cast<PhysicsBody*>(object->getUserPointer())->SolidAt(childIndex);
    return nullptr;
}

// Divides dt into sub-steps of length h. The listeners run once per sub-step, also when bodySteps_
// makes Bullet take fewer, longer steps.
void PhysicsWorld::Step(float dt, int substeps) {
    // Emptied before the dt test, so a step of zero length does not leave the previous events to
    // be delivered again.
    events_.clear();
    if (!(dt > 0.0f)) return;
    substeps = std::max(substeps, 1);
    const int steps = bodySteps_ > 0 ? std::min(bodySteps_, substeps) : substeps;
    const float h = dt / static_cast<float>(substeps);
    stepping_ = true;
    // Split impulses keep Bullet's position correction out of the velocities. Over a step that
    // spans several sub-steps the rope coupling moves the bodies it touches in between, and the
    // levels' ball flow stays closer to the sub-stepped one with the correction in the
    // velocities (the classic Baumgarte push).
    parts_->world.getSolverInfo().m_splitImpulse = steps == substeps ? 1 : 0;
    contacts_->BeginStep();
    for (auto& body : bodies_) body->BeginStep(dt, steps);
    int done = 0;  // sub-steps the listeners have run
    for (int b = 0; b < steps; ++b) {
        // Bullet step b spans sub-steps [done, end), as evenly as they divide.
        const int end = (b + 1) * substeps / steps;
        // With 8 sub-steps in 3 Bullet steps, end runs 2, 5, 8 and the spans are 2, 3 and 3 times
        // h; the last end equals substeps, so no time is lost.
        const float span = h * static_cast<float>(end - done);
        // Kinematic bodies reach the pose of the run's last sub-step.
        for (auto& body : bodies_) body->BeforeSubstep(end - 1, substeps, span);
        // With 0 as the maximum of internal steps, Bullet advances by exactly span in one go,
        // without its own clock or interpolation.
        parts_->world.stepSimulation(span, 0, span);
        for (auto& body : bodies_) body->AfterSubstep();
        // Read after each Bullet step, because the next one updates the same contact manifolds.
        contacts_->CollectSubstep(parts_->dispatcher);
        for (const int begin = done; done < end; ++done) {
            // The bodies already stand at the end of the run while the listeners catch up. In a
            // run of three, the lead goes 2h, h, 0 and the elapsed time h, 2h, 3h.
            bodyLead_ = h * static_cast<float>(end - done - 1);
            bodyElapsed_ = h * static_cast<float>(done + 1 - begin);
            // Indexed because a listener may add others, which can move the list; removed ones are
            // null until the step ends.
            for (size_t l = 0; l < listeners_.size(); ++l)
                if (listeners_[l] != nullptr) listeners_[l]->OnSubstep(h);
        }
    }
    bodyLead_ = 0.0f;
    bodyElapsed_ = 0.0f;
    for (auto& body : bodies_) body->EndStep();
    // Bullet refreshes boxes before moving the bodies; refresh them for queries after the step.
    parts_->world.updateAabbs();
    contacts_->EndStep(events_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), nullptr), listeners_.end());
    stepping_ = false;
}

void PhysicsWorld::AddSubstepListener(SubstepListener* listener) {
    if (listener != nullptr && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void PhysicsWorld::RemoveSubstepListener(SubstepListener* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return;
    if (stepping_)
        *it = nullptr;  // compacted after the step
    else
        listeners_.erase(it);
}

void PhysicsWorld::SetLayers(const CollisionLayers& layers) {
    layers_ = layers;
    Refilter();
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    layers_.SetCollision(a, b, collide);
    Refilter();
}

// Bullet takes an object's group and mask when it is added, so a changed layer table needs the
// objects taken out and put in again. Bodies outside the world stay out.
void PhysicsWorld::Refilter() {
    for (auto& body : bodies_) {
        if (!body->inWorld_) continue;
        body->Remove();
        body->Insert();
    }
    for (auto& c : colliders_)
        if (c->body_ == nullptr) c->UpdateOwnObject();
}

void PhysicsWorld::SettleBodies() {
    for (auto& body : bodies_) body->Settle();
}

// Compares broadphase boxes only, so a body near the box can be woken without touching it.
void PhysicsWorld::WakeBodiesNear(const Aabb& box) {
    SettleBodies();
    parts_->VisitBox(ToBt(box.min), ToBt(box.max), [](btCollisionObject* o) {
        if (o->getUserIndex() != kBodyTag) return;
        auto* body = static_cast<PhysicsBody*>(o->getUserPointer());
        body->WakeUp();
    });
}

bool PhysicsWorld::QueryWantsTriggers(QueryTriggers triggers) const {
    if (triggers == QueryTriggers::UseGlobal) return queriesHitTriggers_;
    return triggers == QueryTriggers::Collide;
}

// Finds candidates by box, then measures the distance to the surface, which is negative inside, so
// a collider enclosing the centre counts. A unit sphere at the origin is 1.5 from (2.5,0,0):
// radius 2 reports it, radius 1 does not.
int PhysicsWorld::OverlapSphere(glm::vec3 center, float radius, PhysicsCollider** out, int capacity,
                                uint32_t layerMask, QueryTriggers triggers) {
    if (out == nullptr || capacity <= 0 || !(radius >= 0.0f)) return 0;
    SettleBodies();
    const bool hitTriggers = QueryWantsTriggers(triggers);
    int count = 0;
    const auto consider = [&](PhysicsCollider* c) {
        if (count >= capacity || c == nullptr) return;
        if ((CollisionLayers::Bit(c->layer_) & layerMask) == 0) return;
        if (c->trigger_ && !hitTriggers) return;
        if (c->NearestSurface(center).distance <= radius) out[count++] = c;
    };
    parts_->VisitBox(
        ToBt(center - glm::vec3(radius)), ToBt(center + glm::vec3(radius)), [&](btCollisionObject* o) {
            if (count >= capacity) return;
            if (o->getUserIndex() == kColliderTag) {
                consider(static_cast<PhysicsCollider*>(o->getUserPointer()));
            } else if (o->getUserIndex() == kBodyTag) {
                for (PhysicsCollider* c : static_cast<PhysicsBody*>(o->getUserPointer())->solids_)
                    consider(c);
            }
        });
    return count;
}

glm::vec3 PhysicsWorld::ClosestPoint(const PhysicsCollider& collider, glm::vec3 point) const {
    // The collider reads its body's pose through the body, which hands over any held state.
    return collider.ClosestPoint(point);
}

namespace {

// Keeps the nearest hit of a collider that passes the query's layer and trigger filters.
struct FilteredRay : btCollisionWorld::RayResultCallback {
    uint32_t layerMask = 0;
    bool hitTriggers = true;
    PhysicsCollider* collider = nullptr;
    btVector3 normal{0.0f, 0.0f, 0.0f};

    // Everything is let through because layers belong to the colliders and one body may hold
    // several; the real choice falls in addSingleResult.
    bool needsCollision(btBroadphaseProxy*) const override { return true; }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound shape Bullet reports the child index in m_triangleIndex.
        const int child = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        PhysicsCollider* c = resolve(r.m_collisionObject, child);
        // Handing back the unchanged fraction keeps the ray at its length, so a filtered collider
        // does not hide what lies behind it.
        if (c == nullptr || (CollisionLayers::Bit(c->Layer()) & layerMask) == 0 ||
            (c->IsTrigger() && !hitTriggers))
            return m_closestHitFraction;
        if (r.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            collider = c;
            normal = normalInWorldSpace
                         ? r.m_hitNormalLocal
                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        }
        return m_closestHitFraction;
    }
    PhysicsCollider* (*resolve)(const btCollisionObject*, int) = nullptr;
};

}  // namespace

// direction need not be of unit length: it is normalised, so (0,0,-2) with maxDistance 10 still
// ends 10 units away. A zero direction or a distance that is not positive hits nothing.
bool PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, RaycastHit* hit,
                           uint32_t layerMask, QueryTriggers triggers) {
    const float len = glm::length(direction);
    if (!(len > 0.0f) || !(maxDistance > 0.0f)) return false;
    SettleBodies();
    // Keeps the end point finite when maxDistance is infinite; infinity times a zero component
    // would be NaN.
    const float reach = std::min(maxDistance, 1e6f);
    const glm::vec3 dir = direction / len;
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
    FilteredRay ray;
    ray.layerMask = layerMask;
    ray.hitTriggers = QueryWantsTriggers(triggers);
    ray.resolve = &PhysicsWorld::Resolve;
    parts_->world.rayTest(from, to, ray);
    if (ray.collider == nullptr) return false;
    if (hit != nullptr) {
        hit->collider = ray.collider;
        // The fraction counts along the capped ray: 0.2 of a reach of 50 is 10.
        hit->distance = ray.m_closestHitFraction * reach;
        hit->point = origin + dir * hit->distance;
        hit->normal = glm::normalize(ToGlm(ray.normal));
    }
    return true;
}

}  // namespace rc
