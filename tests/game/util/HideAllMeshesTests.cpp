/*
 * Checks that HideAllMeshes, on its first frame, disables the mesh renderers on its own object and
 * on active objects at any depth below, and leaves the others alone.
 */
#include <gtest/gtest.h>

#include "game/util/HideAllMeshes.h"
#include "tests/game/util/SmallBehaviourKit.h"

namespace rc::test {
namespace {

TEST(HideAllMeshes, StopsTheMeshesOfActiveObjectsBelowFromDrawing) {
    SmallBehaviourKit k;
    SceneObject* root = k.Object("Root", {0, 0, 0});
    MeshRenderer* own = k.Mesh(root);
    SceneObject* child = k.Object("Child", {0, 0, 0}, root);
    MeshRenderer* childMesh = k.Mesh(k.Object("Grandchild", {0, 0, 0}, child));
    SceneObject* off = k.Object("Off", {0, 0, 0}, root);
    MeshRenderer* offMesh = k.Mesh(off);
    // Switched off before the component's first frame, so the search for meshes passes it by.
    off->SetActive(false);
    SceneObject* beside = k.Object("Beside", {0, 0, 0});
    MeshRenderer* besideMesh = k.Mesh(beside);
    root->AddComponent<HideAllMeshes>();
    EXPECT_TRUE(own->Enabled()) << "not before its first frame";

    k.Frames(1);
    EXPECT_FALSE(own->Enabled());
    EXPECT_FALSE(childMesh->Enabled());
    EXPECT_TRUE(child->ActiveInHierarchy()) << "the objects stay active";
    EXPECT_TRUE(besideMesh->Enabled());
    // Activating the object shows that its renderer itself was never disabled, only hidden along
    // with its object.
    off->SetActive(true);
    EXPECT_TRUE(offMesh->Enabled()) << "a mesh below an inactive object is left to show later";
}

}  // namespace
}  // namespace rc::test
