/*
 * Checks the two components that draw debug lines, by counting and comparing the segments
 * collected by the engine's debug lines. Orv_Guides draws shapes around an object plus an offset,
 * while NormalsVisualizer draws one line per mesh vertex. Both tests depend on when lines are
 * forgotten: guide lines last for one frame, normals until a later physics step.
 */
#include <gtest/gtest.h>

#include "game/util/NormalsVisualizer.h"
#include "game/util/Orv_Guides.h"
#include "platform/render/DebugLines.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/RenderSystem.h"
#include "tests/game/util/SmallBehaviourKit.h"

namespace rc::test {
namespace {

TEST(Orv_Guides, DrawsItsShapesAroundTheOffsetCentreOnlyWithTheGuidesOn) {
    SmallBehaviourKit k;
    k.engine.SetRenderer(std::make_unique<NullRenderer>(NullDraws::Count));
    SceneObject* o = k.Object("Spawner", {1, 2, 0});
    auto* g = o->AddComponent<Orv_Guides>();
    g->m_Offset = {0, 1, 0};
    g->GuidesColor = {1, 1, 0, 1};
    g->DrawWireRect = true;
    g->RectWireBounds = {2, 2, 2};
    k.Frames(1);
    // The count with the guides off is the baseline, so that whatever else the scene submits drops
    // out of the comparison.
    const uint32_t without = k.engine.Rendering().LastStats().submissions;
    k.engine.Debug().SetEnabled(true);
    k.Frames(1);
    EXPECT_EQ(k.engine.Rendering().LastStats().submissions, without + 12)
        << "the box's edges reach the renderer";

    // Update is called by hand after the frame has cleared its lines, so the result holds exactly
    // one set of shapes.
    auto drawn = [&] {
        k.Frames(1);  // the frame's lines are drawn and forgotten
        g->Update();
        return k.engine.Debug().Visible();
    };
    auto segs = drawn();
    ASSERT_EQ(segs.size(), 12u);
    for (const auto& s : segs) {
        // The object at (1, 2, 0) plus the offset (0, 1, 0) gives the centre (1, 3, 0). A size of
        // 2 reaches 1 to each side, so an end of an edge differs from the centre by 1 on every
        // axis, with either sign.
        EXPECT_EQ(glm::abs(s.a - glm::vec3(1, 3, 0)), glm::vec3(1)) << "a corner of the box around (1, 3, 0)";
        EXPECT_EQ(s.color, g->GuidesColor);
    }
    g->DrawRect = true;
    g->RectBounds = glm::vec3(1);
    g->DrawSphere = true;
    g->Radius = 0.5f;
    segs = drawn();
    EXPECT_GT(segs.size(), 12u + 24u) << "the filled box and the sphere follow";
    EXPECT_NEAR(glm::distance(segs.back().a, glm::vec3(1, 3, 0)), 0.5f, 1e-5f) << "the sphere last";
}

TEST(NormalsVisualizer, DrawsEachVertexNormalInTheMeshsOwnCoordinatesEveryPhysicsStep) {
    SmallBehaviourKit k;
    k.engine.Debug().SetEnabled(true);
    SceneObject* o = k.Object("Crate", {5, 0, 0});
    MeshRenderer* mr = k.Mesh(o, "box");
    auto* nv = o->AddComponent<NormalsVisualizer>();
    // A frame of 0.02 s is long enough for a physics step; the 0.001 s used further down is not.
    k.Frames(1, 0.02f);
    EXPECT_EQ(nv->CurMeshHolder.Get(), mr);
    const MeshData& mesh = *mr->DrawnMeshData();
    auto segs = k.engine.Debug().Visible();
    ASSERT_EQ(segs.size(), mesh.VertexCount());
    for (size_t i = 0; i < segs.size(); ++i) {
        EXPECT_EQ(segs[i].a, mesh.positions[i]) << "not moved to the object at x = 5";
        EXPECT_EQ(segs[i].b, mesh.positions[i] + mesh.normals[i]);
    }
    k.Frames(1, 0.001f);  // a frame without a physics step keeps them
    EXPECT_EQ(k.engine.Debug().Visible().size(), mesh.VertexCount());

    k.engine.Debug().SetEnabled(false);
    k.Frames(2, 0.02f);
    EXPECT_TRUE(k.engine.Debug().Visible().empty());
}

}  // namespace
}  // namespace rc::test
