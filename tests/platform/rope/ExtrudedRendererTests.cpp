/*
 * Runs a rod and its tube through whole scene frames and counts mesh builds from the change in the
 * mesh version. One scene is carried through a chain of states: at rest, setting changed, object
 * moved, falling, not drawn, drawn again. Each check therefore starts from what the one before it
 * left behind.
 */
#include <gtest/gtest.h>

#include "platform/physics/PhysicsSystem.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/rope/ExtrudedRenderer.h"
#include "platform/rope/RodActor.h"
#include "platform/rope/RopeColliderSet.h"
#include "platform/rope/RopeFixedUpdater.h"
#include "platform/rope/RopeSolver.h"
#include "platform/scene/Scene.h"

namespace rc {
namespace {

// A straight rod from (-1, 0) to (1, 0) under a solver, drawn by a tube through a render system.
struct TubeScene {
    // Members are built in this order and destroyed in reverse: the colliders outlive the scene
    // that is given their address, and the scene exists before the systems and objects made from
    // it.
    RopeColliderSet ropeColliders;
    NullRenderer drawing{NullDraws::Count};
    NullRenderer headless{NullDraws::Skip};
    Scene scene;
    PhysicsSystem physics{scene};
    RenderSystem rendering{drawing, {100, 100}};
    SceneObject* solverObject = scene.CreateObject("Solver");
    RopeSolver* solver = solverObject->AddComponent<RopeSolver>();
    RopeFixedUpdater* updater = solverObject->AddComponent<RopeFixedUpdater>();
    SceneObject* rodObject = scene.CreateObject("Rod", solverObject);
    RodActor* rod = rodObject->AddComponent<RodActor>();
    ExtrudedRenderer* tube = rodObject->AddComponent<ExtrudedRenderer>();
    std::shared_ptr<RodBlueprint> blueprint = std::make_shared<RodBlueprint>();

    TubeScene() {
        scene.Provide(&ropeColliders);
        scene.AddSystem(&rendering);
        scene.Provide(&rendering);
        rod->SetEnabled(false);  // drawn, not simulated
        updater->SetSubsteps(1);
        blueprint->SetResolution(8.0f);
        blueprint->SetThickness(0.1f);
        // Nine control points 0.25 apart, from x = -1 at i = 0 to x = 1 at i = 8.
        for (int i = 0; i <= 8; ++i) {
            const float x = -1.0f + 0.25f * static_cast<float>(i);
            blueprint->Path().Add({x, 0, 0}, {-0.1f, 0, 0}, {0.1f, 0, 0}, {0, 1, 0}, 0.1f, 0.01f, 1.0f,
                                  0xFFFF0001u, glm::vec4(1), "cp_" + std::to_string(i));
        }
        blueprint->Path().Flush();
        blueprint->GenerateImmediate();
        rod->SetBlueprint(blueprint);
    }
    // The render system is declared after the scene and so dies first; it has to be taken out
    // while both still exist.
    ~TubeScene() { scene.RemoveSystem(&rendering); }
    // Rebuilds of the tube over some frames.
    uint64_t RebuildsOver(int frames) {
        const uint64_t before = tube->Mesh().Version();
        for (int f = 0; f < frames; ++f) scene.Frame(0.02f);
        return tube->Mesh().Version() - before;
    }
};

TEST(ExtrudedRenderer, RebuildsOnlyWhenTheTubeWouldChangeAndNotWhileNothingIsDrawn) {
    TubeScene t;
    EXPECT_EQ(t.RebuildsOver(1), 1u);
    // The rod is disabled, so five frames leave its particles where they were.
    EXPECT_EQ(t.RebuildsOver(5), 0u) << "particles at rest";
    t.tube->SetThicknessScale(2.0f);
    // One build over three frames: the first takes up the new scale and the other two find nothing
    // new.
    EXPECT_EQ(t.RebuildsOver(3), 1u) << "a setting changed";
    t.rodObject->GetTransform().SetLocalPosition({0, 0, 1});
    EXPECT_EQ(t.RebuildsOver(3), 1u) << "the object moved, so the local mesh did";
    t.rod->SetEnabled(true);  // unpinned: it falls
    EXPECT_EQ(t.RebuildsOver(3), 3u) << "particles moved every frame";

    t.rendering.SetRenderer(t.headless);
    // The rod is still enabled here, so its movement alone must not cause a build.
    EXPECT_EQ(t.RebuildsOver(3), 0u) << "nothing is drawn";
    t.rendering.SetRenderer(t.drawing);
    // Stopped before the next count; a rod still falling would give three builds instead of the
    // single late one.
    t.rod->SetEnabled(false);
    EXPECT_EQ(t.RebuildsOver(3), 1u) << "the next drawn frame catches up";
    const MeshData& data = t.rodObject->GetComponent<MeshRenderer>()->EditMeshData();
    // A copy, because data refers to the renderer's own mesh and would otherwise be compared with
    // itself after the forced rebuild.
    const std::vector<glm::vec3> shown = data.positions;
    t.tube->Rebuild();
    EXPECT_EQ(shown, data.positions) << "the mesh is the one of the rod as it is now";
}

}  // namespace
}  // namespace rc
