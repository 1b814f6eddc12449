#include <gtest/gtest.h>

#include "game/balls/BallCollectorManager.h"
#include "game/effects/CupLiquidLevel.h"
#include "platform/app/Engine.h"
#include "platform/render/MeshRenderer.h"

namespace rc::test {
namespace {

TEST(CupLiquidLevel, RisesFromEmptyToFullWithTheShareOfTheTarget) {
    struct Case {
        int count, target;
        float level;
    } cases[] = {
        {0, 20, -0.7f}, {10, 20, 0.05f}, {20, 20, 0.8f}, {27, 20, 0.8f},  // stays full past the target
        {0, 0, -0.7f},  {1, 0, 0.8f},                                     // an empty target fills at once
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CupLiquidLevel::LevelFor(c.count, c.target, -0.7f, 0.8f), c.level)
            << c.count << " of " << c.target;
}

// The shown level eases toward the count's level on game time: the same after the same time at
// any frame rate, and it is what the liquid shader reads.
TEST(CupLiquidLevel, EasesTowardTheCountAlikeAtAnyFrameRate) {
    float after[2] = {};
    const int rates[2] = {30, 120};
    for (int k = 0; k < 2; ++k) {
        const float step = 1.0f / static_cast<float>(rates[k]);
        Engine engine{EngineOptions{}};
        SceneObject* cupObj = engine.GetScene().CreateObject("Cup");
        auto* cup = cupObj->AddComponent<BallCollectorManager>();
        cup->TargetCollectCt = 20;
        SceneObject* liquidObj = engine.GetScene().CreateObject("Liquid", cupObj);
        auto* mr = liquidObj->AddComponent<MeshRenderer>();
        auto* liquid = liquidObj->AddComponent<CupLiquidLevel>();
        engine.Frame(step);
        EXPECT_FLOAT_EQ(liquid->CurLevel, liquid->EmptyLevel) << "a new round starts empty, not rising";
        cup->CollectBallCt = 20;
        for (int i = 0; i < rates[k] * 3 / 10; ++i) engine.Frame(step);  // 0.3 s
        after[k] = liquid->CurLevel;
        EXPECT_GT(after[k], liquid->EmptyLevel + 0.5f * (liquid->FullLevel - liquid->EmptyLevel));
        EXPECT_LT(after[k], liquid->FullLevel);
        EXPECT_FLOAT_EQ(mr->GetMaterial().GetFloat("_FillLevel", -99.0f), liquid->CurLevel);
        for (int i = 0; i < 300; ++i) engine.Frame(step);
        EXPECT_NEAR(liquid->CurLevel, liquid->FullLevel, 1e-3f);
    }
    EXPECT_NEAR(after[0], after[1], 2e-3f);
}

}  // namespace
}  // namespace rc::test
