#include <gtest/gtest.h>

#include <set>

#include "BallsWorld.h"
#include "game/effects/ColorsManager.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/Template.h"

namespace rc::test {
namespace {

TEST(BallColors, PaletteEntriesAndTheColourIdHandedToTheEffects) {
    BallsWorld w;
    BallManager* ball = w.AddStrayBall({0, 0, 0});
    const auto templateLook = ball->BallMesh->GetSharedMaterial();
    ball->SetBallColors(-1);  // no palette in the scene: the template's look stays
    EXPECT_EQ(ball->BallMesh->GetSharedMaterial(), templateLook);
    EXPECT_EQ(ball->ColorId(), -1);

    w.GetScene().Instantiate(*w.GetEngine().Assets().GetTemplate("templates/Palette"));
    const ColorsManager* cm = ColorsManager::cm(w.GetScene());
    ASSERT_NE(cm, nullptr);
    ball->SetBallColors(3);  // an explicit index is used as it is
    EXPECT_EQ(ball->AssignedMaterial, cm->MaterialsList[3]);
    EXPECT_EQ(ball->AssignedColor, cm->ColorsList[3]);
    EXPECT_EQ(ball->BallMesh->GetSharedMaterial(), cm->MaterialsList[3])
        << "the palette's own material, shared";
    EXPECT_EQ(ball->BallTrail->StartColor, cm->ColorsList[3]);
    EXPECT_EQ(ball->ColorId(), 3);
    BallManager* other = w.AddStrayBall({1, 0, 0});
    other->SetBallColors(3);
    EXPECT_EQ(other->BallMesh->GetSharedMaterial().get(), ball->BallMesh->GetSharedMaterial().get());
    // A material that is not in the palette has no colour id.
    ball->AssignedMaterial = templateLook;
    EXPECT_EQ(ball->ColorId(), -1);
    // Random picks cover the palette.
    std::set<int> ids;
    for (int i = 0; i < 200; ++i) {
        ball->SetBallColors(-1);
        ids.insert(ball->ColorId());
    }
    EXPECT_EQ(int(ids.size()), cm->Size());
}

}  // namespace
}  // namespace rc::test
