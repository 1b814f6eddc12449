#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/SceneSystem.h"

namespace rc {

class Scene;
class Collider;
class Rigidbody;
class ParseContext;

/// A raycast hit in component terms.
struct ColliderHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

/// The scene's physics: owns the PhysicsWorld, creates world bodies and colliders for the
/// Rigidbody and Collider components, steps the world in each physics step (transforms in,
/// poses out) and then delivers trigger and collision entries to the components on both
/// objects involved. Registers itself with the scene (reachable as scene.System<PhysicsSystem>());
/// destroy it before the scene.
class PhysicsSystem : public SceneSystem {
public:
    explicit PhysicsSystem(Scene& scene);
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    /// The world underneath (the rope solver registers its sub-step listener here).
    PhysicsWorld& World() { return world_; }
    /// Bullet sub-steps per physics step.
    int Substeps() const { return substeps_; }
    /// Set the Bullet sub-steps per physics step (from the next step on; at least 1).
    void SetSubsteps(int substeps) { substeps_ = substeps < 1 ? 1 : substeps; }
    /// Apply settings from data: {"gravity": [x,y,z], "queriesHitTriggers": bool, "substeps": int,
    /// "bodySteps": int (most Bullet steps per physics step, 0: one per sub-step),
    /// "layers": [names by index], "ignore": [[layerA, layerB], ...]} (layers by name or index).
    void LoadSettings(const nlohmann::json& settings, ParseContext& ctx);

    /// Push component changes, step the world, write dynamic poses back to the transforms.
    void PhysicsStep(Scene& scene, float dt) override;
    /// Deliver the step's trigger and collision entries to the components on both objects.
    void DeliverEvents(Scene& scene) override;

    /// Push pending transform and field changes of every component to the world now.
    void SyncAll();
    /// Colliders overlapping a sphere into out (at most capacity, broadphase order); returns
    /// the number written. Allocates nothing once its scratch holds capacity entries.
    int OverlapSphere(glm::vec3 center, float radius, Collider** out, int capacity,
                      uint32_t layerMask = 0xFFFFFFFFu, QueryTriggers triggers = QueryTriggers::UseGlobal);
    /// Nearest hit along a ray; fills hit when not null.
    bool Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, ColliderHit* hit = nullptr,
                 uint32_t layerMask = 0xFFFFFFFFu, QueryTriggers triggers = QueryTriggers::UseGlobal);
    /// The component behind a world collider, or null.
    static Collider* ColliderOf(const PhysicsCollider* collider);

    /// Take an enabled rigidbody into the steps (it has made its world body); bumps the topology.
    void AddBody(Rigidbody& body);
    /// Let go of a rigidbody (its world body is destroyed by the caller); bumps the topology.
    void RemoveBody(Rigidbody& body);
    /// Take an enabled collider into the steps and the event delivery.
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    /// Changes whenever rigidbodies come and go, so colliders know to find their body again.
    uint32_t Topology() const { return topology_; }

private:
    void Adopt();
    void DeliverTrigger(Collider& self, Collider& other);
    void DeliverCollision(Collider& self, Collider& other, const ContactEvent& e, float sign);
    template <class Fn>
    void ForEachReceiver(Collider& self, Fn&& fn);

    Scene* scene_;
    PhysicsWorld world_;
    int substeps_ = 1;
    uint32_t topology_ = 1;  // bumped when rigidbodies come and go
    std::vector<Rigidbody*> bodies_;
    std::vector<Collider*> colliders_;
    std::vector<PhysicsCollider*> scratch_;
};

}  // namespace rc
