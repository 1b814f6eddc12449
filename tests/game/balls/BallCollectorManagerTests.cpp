#include <gtest/gtest.h>

#include "BallsWorld.h"
#include "platform/ui/TextLabel.h"

namespace rc::test {
namespace {

const glm::vec4 kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1);

void ExpectColor(const glm::vec4& got, const glm::vec4& want) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << "channel " << i;
}

TEST(CupLabel, ShowsCountAgainstTargetWithTheBlendedColour) {
    struct Case {
        int count, target;
        const char* text;
        glm::vec4 color;
    } cases[] = {
        {0, 20, "0|20", kRed},
        {10, 20, "10|20", {0.5f, 0.5f, 0, 1}},
        {5, 20, "5|20", {0.75f, 0.25f, 0, 1}},
        {20, 20, "20|20", kGreen},
        {23, 20, "23|20", kGreen},  // past the target the colour stays
        {0, 0, "0|0", kRed},        // nothing to blend yet
        {1, 0, "1|0", kGreen},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BallCollectorManager::LabelText(c.count, c.target), c.text);
        ExpectColor(BallCollectorManager::LabelColor(c.count, c.target, kRed, kGreen), c.color);
    }
    // All four channels blend, alpha included.
    ExpectColor(BallCollectorManager::LabelColor(1, 4, {0, 0, 0, 0}, {1, 1, 1, 1}),
                {0.25f, 0.25f, 0.25f, 0.25f});
}

TEST(Cup, CountsAndRemovesEveryBallThatEnters) {
    BallsWorld w;
    BallCollectorManager* cup = w.AddCup(20, {0, -1.5f, 0}, {2, 0.5f, 1});
    TextLabel* label = cup->CurTextLabel.Get();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text, "0|20");
    ExpectColor(label->Color, kRed);

    std::vector<Ref<BallManager>> balls;
    for (int i = 0; i < 10; ++i) balls.emplace_back(w.Registry->SpawnPlayerBall({0, 0.4f * i, 0}));
    ASSERT_TRUE(w.StepUntil([&] { return cup->GetCollectBallCt() == 10; }, 400));
    w.Step();
    EXPECT_EQ(label->Text, "10|20");
    ExpectColor(label->Color, {0.5f, 0.5f, 0, 1});
    EXPECT_TRUE(w.Registry->AllBallMgrs.empty());
    for (const auto& b : balls) EXPECT_FALSE(b);  // destroyed
}

TEST(Cup, OnlyBallsCountAndStrayBallsStay) {
    BallsWorld w;
    BallCollectorManager* cup = w.AddCup(20, {0, -1.5f, 0}, {2, 0.5f, 1});
    SceneObject* box = w.AddLooseBox({-0.5f, 0, 0}, {0.2f, 0.2f, 0.2f});
    BallManager* stray = w.AddStrayBall({0.5f, 0, 0});
    w.Step(60);
    EXPECT_EQ(cup->GetCollectBallCt(), 1);  // the stray ball counts, the box does not
    EXPECT_FALSE(box->IsDestroyed());
    EXPECT_FALSE(stray->GameObject().IsDestroyed());       // unregistered: not removed
    EXPECT_LT(stray->GetTransform().Position().y, -2.0f);  // it went through
}

TEST(Cup, SettlesOnlyAfterMoreThanTwoSecondsWithoutABall) {
    BallsWorld w;
    BallCollectorManager* cup = w.AddCup(20, {0, -1.5f, 0}, {2, 0.5f, 1});
    w.Step(64);  // exactly 2 s of game time since Init
    EXPECT_FALSE(cup->IsFinishedCollecting());
    w.Step();
    EXPECT_TRUE(cup->IsFinishedCollecting());

    w.Registry->SpawnPlayerBall({0, 0, 0});
    ASSERT_TRUE(w.StepUntil([&] { return cup->GetCollectBallCt() == 1; }, 200));
    const double countedAt = w.Now();
    EXPECT_FALSE(cup->IsFinishedCollecting());
    ASSERT_TRUE(w.StepUntil([&] { return cup->IsFinishedCollecting(); }, 200));
    EXPECT_GT(w.Now() - countedAt, 2.0 - 0.05);
    EXPECT_LT(w.Now() - countedAt, 2.0 + 0.05);
}

}  // namespace
}  // namespace rc::test
