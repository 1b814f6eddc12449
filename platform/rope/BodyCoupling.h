#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rc {

class PhysicsBody;

/// Position-level coupling with dynamic bodies during one rope sub-step. A body's pose and
/// velocities are read once (after the rigid-body sub-step), corrections are gathered as
/// position impulses, and Commit writes the corrected pose back and turns the corrections into
/// velocity (dv = dx / h), so the coupling is two-way and momentum-consistent. Poses here are
/// the centre of mass with the body frame's rotation.
class BodyCoupling {
public:
    /// Forget the bodies of the last sub-step.
    void Begin(float h);
    /// Index of a body's state for this sub-step (read on first use).
    int Acquire(PhysicsBody* body);
    /// Current centre of mass, including corrections so far.
    const glm::vec3& Position(int b) const { return states_[b].position; }
    /// Current orientation, including corrections so far.
    const glm::quat& Rotation(int b) const { return states_[b].rotation; }
    /// Displacement over this sub-step of the body point at offset r from the centre.
    glm::vec3 PointDisplacement(int b, const glm::vec3& r) const;
    /// Velocity of the body point at offset r (after the rigid-body sub-step, before corrections).
    glm::vec3 PointVelocity(int b, const glm::vec3& r) const;
    /// Generalised inverse mass for a push along unit direction n at offset r.
    float InverseMass(int b, const glm::vec3& r, const glm::vec3& n) const;
    /// Apply a position impulse p (mass times length) at offset r.
    void ApplyImpulse(int b, const glm::vec3& r, const glm::vec3& p);
    /// Changes whenever the body's proxy moves (first use, every impulse), never repeats.
    uint64_t Stamp(int b) const { return states_[b].stamp; }
    /// Write every corrected body back to the physics world.
    void Commit();

private:
    struct State {
        State() {}  // left unset: Acquire writes every field it reads later
        PhysicsBody* body;
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 start;  // centre at the start of the sub-step
        glm::vec3 velocity;
        glm::vec3 angularVelocity;
        float invMass;
        glm::vec3 linearFactor;
        glm::mat3 invInertia;    // world, frozen rotation axes removed
        float lead;              // how far the body's Bullet state runs ahead of this sub-step
        bool shifted;            // the proxy is not where Bullet's state stands
        glm::vec3 acceleration;  // what Bullet's step added per second
        glm::vec3 dx;
        glm::vec3 dtheta;
        bool touched;
        uint64_t stamp;
    };
    std::vector<State> states_;
    float h_ = 0.0f;
    uint64_t stamp_ = 0;
    uint64_t key_ = 0;     // this sub-step's key for the bodies' slots
    bool shared_ = false;  // another coupling wrote bodies' slots during this sub-step
};

}  // namespace rc
