#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/CollisionLayers.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/PhysicsCollider.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/SubstepListener.h"

class btDiscreteDynamicsWorld;
class btCollisionObject;

namespace rc {

class ContactTracker;
class Log;

/// The rigid-body world on Bullet: owns bodies and colliders, steps them in sub-steps with the
/// registered sub-step listeners in between, collects trigger and collision entry events after
/// the step, and answers queries. Nothing is acted on from inside a Bullet callback.
class PhysicsWorld {
public:
    /// A world whose misuse (destroying during the step, bad meshes) is reported to `log`.
    explicit PhysicsWorld(Log& log);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// Create a body (with no colliders yet).
    PhysicsBody* CreateBody(const BodyDesc& desc);
    /// Destroy a body; its colliders stay, detached, as static colliders where they were.
    void DestroyBody(PhysicsBody* body);
    /// Create a collider, attached to a body or (null) standing alone in the world.
    PhysicsCollider* CreateCollider(const ColliderDesc& desc, PhysicsBody* body = nullptr);
    /// Destroy a collider; its pending events read null from now on.
    void DestroyCollider(PhysicsCollider* collider);
    /// Move a collider to another body (or none), with its frame relative to that body (or world).
    void AttachCollider(PhysicsCollider& collider, PhysicsBody* body, glm::vec3 position, glm::quat rotation);
    /// Number of live bodies.
    int BodyCount() const { return static_cast<int>(bodies_.size()); }
    /// Number of live colliders.
    int ColliderCount() const { return static_cast<int>(colliders_.size()); }

    /// Advance by dt in `substeps` sub-steps of dt / substeps, calling the sub-step listeners
    /// after each; then publish this step's events. Bullet itself moves the bodies in at most
    /// BodySteps() steps, each spanning a run of whole sub-steps; between two Bullet steps the
    /// listeners see the bodies where Bullet left them, BodyLead() seconds ahead of them.
    void Step(float dt, int substeps = 1);
    /// Most Bullet steps per Step (default 1: once per fixed step; 0: one per sub-step).
    int BodySteps() const { return bodySteps_; }
    /// Set the most Bullet steps per Step (0 or less: one per sub-step).
    void SetBodySteps(int steps) { bodySteps_ = steps; }
    /// Inside a sub-step listener: how far the bodies' Bullet state runs ahead of the end of the
    /// current sub-step, in seconds (0 when Bullet stepped in time with it).
    float BodyLead() const { return bodyLead_; }
    /// Inside a sub-step listener: the time from the start of the current Bullet step to the end
    /// of the current sub-step.
    float BodyElapsed() const { return bodyElapsed_; }
    /// Register a listener called after every Bullet sub-step (in registration order).
    void AddSubstepListener(SubstepListener* listener);
    /// Unregister a sub-step listener.
    void RemoveSubstepListener(SubstepListener* listener);
    /// The entry events of the last step, ordered by collider pair; valid until the next step.
    const std::vector<ContactEvent>& Events() const { return events_; }

    /// Gravity acceleration (default 0, -9.81, 0).
    glm::vec3 Gravity() const { return gravity_; }
    /// Set gravity.
    void SetGravity(glm::vec3 gravity) { gravity_ = gravity; }
    /// Layer names and collision matrix.
    const CollisionLayers& Layers() const { return layers_; }
    /// Replace layer names and matrix; every collider is re-filtered.
    void SetLayers(const CollisionLayers& layers);
    /// Set whether two layers collide; every collider is re-filtered.
    void SetLayerCollision(int a, int b, bool collide);
    /// True when queries report triggers by default (default true).
    bool QueriesHitTriggers() const { return queriesHitTriggers_; }
    /// Set whether queries report triggers by default.
    void SetQueriesHitTriggers(bool hit) { queriesHitTriggers_ = hit; }

    /// Colliders overlapping a sphere, written to out (at most capacity, in the order the
    /// broadphase reports them); returns the number written. Allocates nothing.
    int OverlapSphere(glm::vec3 center, float radius, PhysicsCollider** out, int capacity,
                      uint32_t layerMask = 0xFFFFFFFFu, QueryTriggers triggers = QueryTriggers::UseGlobal);
    /// Nearest point of a collider to a point; the point itself when inside.
    glm::vec3 ClosestPoint(const PhysicsCollider& collider, glm::vec3 point) const;
    /// Nearest hit along a ray within maxDistance; fills hit (when not null) and returns true on a hit.
    bool Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, RaycastHit* hit = nullptr,
                 uint32_t layerMask = 0xFFFFFFFFu, QueryTriggers triggers = QueryTriggers::UseGlobal);

    /// The Bullet world underneath (benchmarks and tests).
    btDiscreteDynamicsWorld& Bullet();

private:
    friend class PhysicsBody;
    friend class PhysicsCollider;
    friend class ContactTracker;
    struct Parts;

    static constexpr int kBodyTag = 1;
    static constexpr int kColliderTag = 2;

    bool QueryWantsTriggers(QueryTriggers triggers) const;
    void Refilter();
    void WakeBodiesNear(const Aabb& box);
    uint32_t LayerGroup(int layer) const;
    uint32_t LayerMask(int layer) const;
    static PhysicsCollider* Resolve(const btCollisionObject* object, int childIndex);
    void Forget(const PhysicsCollider& collider);
    // Hand the bodies' held states to Bullet: queries look at Bullet's state.
    void SettleBodies();

    Log& log_;
    std::unique_ptr<Parts> parts_;
    std::unique_ptr<ContactTracker> contacts_;
    std::vector<std::unique_ptr<PhysicsBody>> bodies_;
    std::vector<std::unique_ptr<PhysicsCollider>> colliders_;
    std::vector<SubstepListener*> listeners_;
    std::vector<ContactEvent> events_;
    glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
    CollisionLayers layers_;
    bool queriesHitTriggers_ = true;
    bool stepping_ = false;
    int bodySteps_ = 1;
    float bodyLead_ = 0.0f;
    float bodyElapsed_ = 0.0f;
    uint32_t nextId_ = 1;
};

}  // namespace rc
