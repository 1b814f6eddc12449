#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/rope/ExtrudedRenderer.h"
#include "platform/rope/ParticleAttachment.h"
#include "platform/rope/RodActor.h"
#include "platform/rope/RopeCollider.h"
#include "platform/rope/RopeColliderSet.h"
#include "platform/rope/RopeFixedUpdater.h"
#include "platform/rope/RopeSolver.h"
#include "platform/scene/Scene.h"

namespace rc {
namespace {

// A drawing handler as the line builder sets it up: a solver and an updater below the handler,
// the rod's own object under the solver carrying the actor, the renderer and two attachments.
struct HandlerScene {
    RopeColliderSet ropeColliders;
    Scene scene;
    PhysicsSystem physics{scene};
    HandlerScene() { scene.Provide(&ropeColliders); }
    SceneObject* handler = scene.CreateObject("Handler");
    RopeSolver* solver = scene.CreateObject("Solver", handler)->AddComponent<RopeSolver>();
    RopeFixedUpdater* updater = scene.CreateObject("Updater", handler)->AddComponent<RopeFixedUpdater>();
    SceneObject* rodObject = scene.CreateObject("Rod Transform - 0", &solver->GameObject());
    RodActor* rod = rodObject->AddComponent<RodActor>();
    ExtrudedRenderer* renderer = rodObject->AddComponent<ExtrudedRenderer>();
    ParticleAttachment* start = rodObject->AddComponent<ParticleAttachment>();
    ParticleAttachment* end = rodObject->AddComponent<ParticleAttachment>();
    std::shared_ptr<RodBlueprint> blueprint = std::make_shared<RodBlueprint>();

    // A shallow arc from (-3, 0) to (3, 0), one control point every 0.25.
    void DrawArc() {
        blueprint->SetResolution(8.0f);
        blueprint->SetThickness(0.1f);
        blueprint->Path().Clear();
        for (int i = 0; i <= 24; ++i) {
            const float x = -3.0f + 0.25f * static_cast<float>(i);
            blueprint->Path().Add({x, -0.05f * x * x, 0}, {-0.1f, 0, 0}, {0.1f, 0, 0}, {0, 1, 0}, 0.1f, 0.01f,
                                  1.0f, 0xFFFF0001u, glm::vec4(1),
                                  i == 0 ? "start" : (i == 24 ? "end" : "cp_" + std::to_string(i)));
        }
        blueprint->Path().Flush();
        blueprint->GenerateImmediate();
        rod->SetBlueprint(blueprint);
    }
    // Pin a group to a floating target placed at one of its particles.
    void Pin(ParticleAttachment* a, int group, const glm::vec3& at) {
        SceneObject* target = scene.CreateObject("Floating", rodObject);
        target->GetTransform().SetPosition(at);
        a->SetParticleGroup(&blueprint->Groups()[group]);
        a->SetAttachmentType(AttachmentType::Static);
        a->SetConstrainOrientation(true);
        a->SetTarget(&target->GetTransform());
    }
    glm::vec3 Particle(int solverIndex) const { return glm::vec3(solver->GetPositions()[solverIndex]); }
};

TEST(RopeScene, DrawnRodIsPinnedActivatedAndCarriesABall) {
    HandlerScene h;
    h.rod->SetEnabled(false);
    h.updater->SetSubsteps(1);
    h.DrawArc();
    const auto idx = h.rod->GetSolverIndices();
    ASSERT_GT(idx.size(), 40u);
    EXPECT_NEAR(h.rod->GetRestLength(), 6.09f, 0.02f);  // arc length of y = -0.05 x^2 over [-3, 3]
    EXPECT_EQ(h.rod->GetSolver(), h.solver);
    const auto last = h.rod->GetElementAt(1.0f);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->firstParticle, idx[idx.size() - 2]);
    EXPECT_EQ(last->secondParticle, idx.back());

    // A disabled rod is drawn but not simulated.
    const glm::vec3 middle = h.Particle(idx[idx.size() / 2]);
    for (int f = 0; f < 5; ++f) h.scene.Frame(0.02f);
    EXPECT_EQ(h.Particle(idx[idx.size() / 2]), middle);
    EXPECT_GT(h.rodObject->GetComponent<MeshRenderer>()->EditMeshData().VertexCount(), 0u);

    // The finish: pin both ends, raise the sub-steps, enable-disable-enable.
    h.Pin(h.start, 0, h.Particle(idx.front()));
    h.Pin(h.end, static_cast<int>(h.blueprint->Groups().size()) - 1, h.Particle(last->secondParticle));
    h.updater->SetSubsteps(8);
    h.rod->SetEnabled(true);
    h.rod->SetEnabled(false);
    h.rod->SetEnabled(true);
    SceneObject* ball = h.scene.CreateObject("Ball_001");
    ball->GetTransform().SetPosition({0.3f, 1.0f, 0});
    Rigidbody* rb = ball->AddComponent<Rigidbody>();
    rb->FreezePositionZ = rb->FreezeRotationX = rb->FreezeRotationY = true;
    ball->AddComponent<SphereCollider>()->Radius = 0.3f;
    ball->AddComponent<RopeCollider>();
    for (int f = 0; f < 100; ++f) h.scene.Frame(0.02f);
    EXPECT_EQ(h.physics.Substeps(), 8);

    // The rod held its shape with the ball on it; the ball rests on the tube.
    for (size_t k = 0; k < idx.size(); k += 5) {
        const float x = h.Particle(idx[k]).x;
        EXPECT_NEAR(h.Particle(idx[k]).y, -0.05f * x * x, 0.02f) << "particle " << k;
    }
    const glm::vec3 b = ball->GetTransform().Position();
    EXPECT_GT(b.y, -0.05f * b.x * b.x + 0.3f);
    EXPECT_LT(b.y, -0.05f * b.x * b.x + 0.5f);

    // Removal takes the particles out at once.
    h.solver->RemoveActor(h.rod);
    EXPECT_TRUE(h.rod->GetSolverIndices().empty());
    EXPECT_EQ(h.solver->GetParticleCount(), 0);
    EXPECT_EQ(h.rod->GetSolver(), nullptr);
    h.scene.Frame(0.02f);
    EXPECT_EQ(h.rodObject->GetComponent<MeshRenderer>()->EditMeshData().VertexCount(), 0u);
}

TEST(RopeScene, AttachmentTargetMovesWithTheBodyOfItsCurrentParent) {
    // The rigidbody a target moves with is looked up again only when the hierarchy changes.
    HandlerScene h;
    h.DrawArc();
    const auto idx = h.rod->GetSolverIndices();
    h.Pin(h.start, 0, h.Particle(idx.front()));
    h.start->SetAttachmentType(AttachmentType::Dynamic);
    SceneObject* target = &h.start->GetTarget()->Owner();
    SceneObject* ball = h.scene.CreateObject("Ball");
    ball->GetTransform().SetPosition(target->GetTransform().Position());
    Rigidbody* rb = ball->AddComponent<Rigidbody>();
    ball->AddComponent<SphereCollider>()->Radius = 0.2f;
    auto bodyOfTarget = [&] {
        h.scene.Frame(0.02f);
        const AttachmentRecord* a = h.solver->World().GetAttachment(h.start->Id());
        return a ? a->target.body : nullptr;
    };
    EXPECT_EQ(bodyOfTarget(), nullptr);
    target->SetParent(ball);
    EXPECT_EQ(bodyOfTarget(), rb->Handle());
    target->SetParent(h.rodObject);
    EXPECT_EQ(bodyOfTarget(), nullptr);
}

}  // namespace
}  // namespace rc
