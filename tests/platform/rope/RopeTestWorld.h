#pragma once
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/PhysicsCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/rope/RodBlueprint.h"
#include "platform/rope/RopeBlueprint.h"
#include "platform/rope/RopeWorld.h"

namespace rc::test {

/// A physics world with a rope world stepped in one loop, as the physics step does: each
/// rigid-body sub-step is followed by the rope sub-step of the same length.
class RopeTestWorld : public SubstepListener {
public:
    static constexpr float kStep = 0.02f;

    RopeTestWorld() { physics_.AddSubstepListener(this); }
    ~RopeTestWorld() override { physics_.RemoveSubstepListener(this); }

    RopeWorld& Rope() { return rope_; }
    PhysicsWorld& Physics() { return physics_; }

    /// A dynamic ball moving in the z = 0 plane and turning about z only, as the game's balls do.
    PhysicsBody* CreateBall(const glm::vec3& pos, float radius, float mass, ColliderId* id = nullptr) {
        BodyDesc d;
        d.mass = mass;
        d.position = pos;
        d.freezePosition = kAxisZ;
        d.freezeRotation = kAxisX | kAxisY;
        PhysicsBody* body = physics_.CreateBody(d);
        ColliderDesc c;
        c.shape = ColliderShape::Sphere(radius);
        PhysicsCollider* col = physics_.CreateCollider(c, body);
        const ColliderId rid = rope_.AddCollider(col, 0xFFFF0001u);
        if (id) *id = rid;
        return body;
    }

    /// A dynamic box (not a rope collider).
    PhysicsBody* CreateBox(const glm::vec3& pos, const glm::vec3& half, float mass) {
        BodyDesc d;
        d.mass = mass;
        d.position = pos;
        PhysicsBody* body = physics_.CreateBody(d);
        ColliderDesc c;
        c.shape = ColliderShape::Box(half);
        physics_.CreateCollider(c, body);
        return body;
    }

    /// A blueprint through the points with tangents along the polyline.
    template <class Blueprint>
    static std::shared_ptr<Blueprint> MakeBlueprint(const std::vector<glm::vec3>& pts, float resolution,
                                                    float thickness, float mass = 0.1f,
                                                    float rotMass = 0.01f) {
        auto bp = std::make_shared<Blueprint>();
        bp->SetResolution(resolution);
        bp->SetThickness(thickness);
        for (size_t i = 0; i < pts.size(); ++i) {
            const glm::vec3 d = i + 1 < pts.size() ? pts[i + 1] - pts[i] : pts[i] - pts[i - 1];
            const glm::vec3 t = glm::length(d) > 0.0f ? glm::normalize(d) * 0.1f : glm::vec3(0.0f);
            bp->Path().Add(pts[i], -t, t, glm::vec3(0, 1, 0), mass, rotMass, 1.0f, 0xFFFF0001u,
                           glm::vec4(1.0f), "cp_" + std::to_string(i));
        }
        bp->Path().Flush();
        bp->GenerateImmediate();
        return bp;
    }

    /// A static attachment of a group to a pose at that group's particle.
    AttachmentId Pin(ActorId actor, int group, bool orientation) {
        const AttachmentId a = rope_.CreateAttachment(actor);
        rope_.SetAttachmentGroup(a, group);
        rope_.SetAttachmentType(a, AttachmentType::Static);
        rope_.SetAttachmentOrientation(a, orientation);
        const int particle = rope_.GetBlueprint(actor)->Groups()[group].particleIndices[0];
        AttachmentTarget t;
        t.position = glm::vec3(rope_.GetPositions()[rope_.GetSolverIndices(actor)[particle]]);
        rope_.SetAttachmentTarget(a, t);
        return a;
    }

    /// Run whole physics steps; onStep (if any) runs after each.
    void Simulate(float seconds, int substeps, const std::function<void()>& onStep = {}) {
        const int steps = static_cast<int>(std::lround(seconds / kStep));
        substeps_ = substeps;
        for (int s = 0; s < steps; ++s) {
            physics_.Step(kStep, substeps);
            if (onStep) onStep();
        }
    }

    void OnSubstep(float h) override {
        if (index_ == 0) rope_.BeginStep(kStep, substeps_);
        rope_.Substep(h);
        if (++index_ == substeps_) {
            rope_.EndStep();
            index_ = 0;
        }
    }

private:
    Log log_;
    PhysicsWorld physics_{log_};
    RopeWorld rope_;
    int substeps_ = 1;
    int index_ = 0;
};

}  // namespace rc::test
