/*
 * Drives NullRenderer directly, without an engine, and checks its per-frame counters and its table
 * of meshes. The built-in meshes are there from construction, so the lifetime test compares live
 * counts with a starting value.
 */
#include <gtest/gtest.h>

#include "platform/render/MeshFactory.h"
#include "platform/render/NullRenderer.h"

namespace rc {
namespace {

TEST(NullRenderer, CountsSubmissionsPerFrame) {
    NullRenderer r;
    for (const char* name : {"sphere", "box", "cylinder", "capsule", "cup", "funnel", "quad"})
        EXPECT_TRUE(r.FindMesh(name)) << name;
    EXPECT_FALSE(r.FindMesh("teapot"));
    const Material lit("m", ShaderKind::Lit);
    const glm::mat4 models[3] = {glm::mat4(1), glm::mat4(1), glm::mat4(1)};
    const glm::vec3 line[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};

    r.BeginFrame({});
    r.DrawMesh(r.FindMesh("box"), lit, glm::mat4(1));
    r.DrawInstanced(r.FindMesh("sphere"), lit, models);
    r.DrawLine(line, {});
    r.DrawRect({0, 0, 10, 10}, {1, 1, 1, 1});
    r.DrawText("12|20", {5, 5}, {});
    r.DrawMesh(MeshHandle{999}, lit, glm::mat4(1));  // unknown: not drawn
    r.EndFrame();
    // Box, spheres, line, rectangle and text make five; the unknown handle adds nothing.
    EXPECT_EQ(r.Stats().drawCalls, 5u);
    // One box and three spheres; the line, rectangle and text add no instances.
    EXPECT_EQ(r.Stats().instances, 4u);
    // The box has 12 triangles, the line two segments of 2, the rectangle 2, and the text five
    // characters of 2.
    EXPECT_EQ(r.Stats().triangles, 12u + 3 * uint32_t(MeshFactory::Sphere().TriangleCount()) + 4 + 2 + 10);
    EXPECT_EQ(r.FrameCount(), 1u);

    // The figures stay readable after EndFrame until the next frame begins.
    r.BeginFrame({});
    EXPECT_EQ(r.Stats().drawCalls, 0u);
}

TEST(NullRenderer, MeshLifetime) {
    NullRenderer r;
    const size_t builtins = r.LiveMeshes();
    const MeshHandle h = r.CreateMesh(MeshFactory::Quad(), MeshUsage::Dynamic);
    EXPECT_TRUE(r.UpdateMesh(h, MeshFactory::Box()));
    MeshData bad = MeshFactory::Quad();
    // A quad has four vertices, so index 100 makes the data invalid. The update is refused and the
    // mesh stays live.
    bad.indices.push_back(100);
    bad.indices.push_back(0);
    bad.indices.push_back(1);
    EXPECT_FALSE(r.UpdateMesh(h, bad));
    EXPECT_EQ(r.LiveMeshes(), builtins + 1);
    r.DestroyMesh(h);
    EXPECT_FALSE(r.UpdateMesh(h, MeshFactory::Box()));
    EXPECT_EQ(r.LiveMeshes(), builtins);
    // Registering a name again replaces the mesh.
    r.RegisterMesh("box", MeshFactory::Box({2, 2, 2}));
    EXPECT_EQ(r.LiveMeshes(), builtins);
}

TEST(NullRenderer, AFreedMeshSlotIsReused) {
    NullRenderer r;
    const MeshHandle a = r.CreateMesh(MeshFactory::Quad(), MeshUsage::Dynamic);
    r.DestroyMesh(a);
    r.DestroyMesh(a);  // twice: the slot is listed once
    const MeshHandle b = r.CreateMesh(MeshFactory::Box(), MeshUsage::Dynamic);
    const MeshHandle c = r.CreateMesh(MeshFactory::Box(), MeshUsage::Dynamic);
    EXPECT_EQ(b.id, a.id) << "a run that makes and drops meshes keeps its slot count";
    // Had the second destroy listed the slot again, b and c would share one id.
    EXPECT_NE(c.id, b.id);
    EXPECT_TRUE(r.UpdateMesh(b, MeshFactory::Quad()));
}

}  // namespace
}  // namespace rc
