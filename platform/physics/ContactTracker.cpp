/*
 * Turns Bullet's contact manifolds into one-time enter events. CollectSubstep records touching
 * pairs under a key built from the two collider ids; EndStep sorts the records, reports the pairs
 * absent from the previous step and makes this step's keys the new history. BeginStep has to come
 * before the first sub-step and EndStep after the last, because the comparison is between whole
 * steps.
 */
#include "platform/physics/ContactTracker.h"

#include <algorithm>
#include <limits>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/BulletConvert.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/PhysicsCollider.h"
#include "platform/physics/PhysicsWorld.h"

namespace rc {
namespace {

// Ordering the ids first gives both orders one key: 7 and 3 become 3 in the high half and 7 in the
// low half, as do 3 and 7.
uint64_t PairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
}

bool IsDynamic(const PhysicsCollider& c) {
    return c.Body() != nullptr && c.Body()->Type() == BodyType::Dynamic;
}

}  // namespace

void ContactTracker::BeginStep() {
    current_.clear();
}

bool ContactTracker::WasTouching(uint64_t key) const {
    return std::binary_search(previous_.begin(), previous_.end(), key);
}

void ContactTracker::CollectSubstep(btDispatcher& dispatcher) {
    const int count = dispatcher.getNumManifolds();
    for (int m = 0; m < count; ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        const int points = manifold->getNumContacts();
        if (points == 0) continue;

        int deepest = 0;
        float minDistance = std::numeric_limits<float>::max();
        bool pushed = false;
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& p = manifold->getContactPoint(j);
            if (p.getDistance() < minDistance) {
                minDistance = p.getDistance();
                deepest = j;
            }
            if (p.getAppliedImpulse() > 0.0f) pushed = true;
        }
        const btManifoldPoint& p = manifold->getContactPoint(deepest);
        PhysicsCollider* a = PhysicsWorld::Resolve(manifold->getBody0(), p.m_index0);
        PhysicsCollider* b = PhysicsWorld::Resolve(manifold->getBody1(), p.m_index1);
        if (a == nullptr || b == nullptr || a == b) continue;

        const bool trigger = a->IsTrigger() || b->IsTrigger();
        // Solid contacts count only with a dynamic body involved (kinematic against static
        // touches without a collision).
        if (!trigger && !IsDynamic(*a) && !IsDynamic(*b)) continue;
        const uint64_t key = PairKey(a->Id(), b->Id());
        // The solver can push solid bodies before they overlap: a gap of 0.01 with an impulse
        // starts a collision but not a trigger, which needs a distance of 0 or less.
        const bool starts = trigger ? minDistance <= 0.0f : (minDistance <= 0.0f || pushed);
        if (!starts && !WasTouching(key)) continue;

        ContactEvent e;
        e.kind = trigger ? ContactKind::TriggerEnter : ContactKind::CollisionEnter;
        e.a = a;
        e.b = b;
        e.point = 0.5f * (ToGlm(p.getPositionWorldOnA()) + ToGlm(p.getPositionWorldOnB()));
        e.normal = ToGlm(p.m_normalWorldOnB);  // from b toward a
        // Uses the velocities stored before the solver ran, so the event carries the approach
        // speed and not what is left after the bounce. A collider without a body counts as at
        // rest.
        const auto velocityAt = [&](const PhysicsCollider& c) {
            const PhysicsBody* body = c.Body();
            if (body == nullptr) return glm::vec3(0.0f);
            return body->stepLinear_ + glm::cross(body->stepAngular_, e.point - body->CenterOfMass());
        };
        e.relativeVelocity = velocityAt(*a) - velocityAt(*b);
        if (trigger && !a->IsTrigger()) {  // the trigger goes first
            std::swap(e.a, e.b);
            e.normal = -e.normal;
            e.relativeVelocity = -e.relativeVelocity;
        }
        // Pairs that already touched are recorded too, since a pair left out here would enter
        // again on the next step.
        current_.push_back({key, e});
    }
}

void ContactTracker::EndStep(std::vector<ContactEvent>& events) {
    // Keep the first record of each pair (earliest sub-step).
    std::stable_sort(current_.begin(), current_.end(),
                     [](const Touch& x, const Touch& y) { return x.key < y.key; });
    scratch_.clear();
    for (size_t i = 0; i < current_.size(); ++i) {
        if (i > 0 && current_[i].key == current_[i - 1].key) continue;
        scratch_.push_back(current_[i].key);
        if (!WasTouching(current_[i].key)) events.push_back(current_[i].event);
    }
    // The swap must follow the loop, as WasTouching still reads the old list there. The new list
    // is sorted because it was built in key order.
    previous_.swap(scratch_);
    current_.clear();
}

void ContactTracker::Forget(const PhysicsCollider& collider, std::vector<ContactEvent>& events) {
    const uint32_t id = collider.Id();
    const auto involves = [id](uint64_t key) {
        return static_cast<uint32_t>(key >> 32) == id || static_cast<uint32_t>(key) == id;
    };
    previous_.erase(std::remove_if(previous_.begin(), previous_.end(), involves), previous_.end());
    current_.erase(
        std::remove_if(current_.begin(), current_.end(), [&](const Touch& t) { return involves(t.key); }),
        current_.end());
    // Events are kept with a null side rather than erased, so readers have to check both pointers.
    for (ContactEvent& e : events) {
        if (e.a == &collider) e.a = nullptr;
        if (e.b == &collider) e.b = nullptr;
    }
}

}  // namespace rc
