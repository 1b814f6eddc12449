#include <gtest/gtest.h>

#include "BallsWorld.h"
#include "game/balls/SleepingBallLook.h"
#include "game/effects/CupLiquidLevel.h"
#include "game/effects/CupSinkingBall.h"
#include "platform/core/OkLab.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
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
        {0, 20, "0|20", kRed},     {20, 20, "20|20", kGreen},
        {23, 20, "23|20", kGreen},  // past the target the colour stays
        {0, 0, "0|0", kRed},        // nothing to blend yet
        {1, 0, "1|0", kGreen},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BallCollectorManager::LabelText(c.count, c.target), c.text);
        ExpectColor(BallCollectorManager::LabelColor(c.count, c.target, kRed, kGreen), c.color);
    }
    EXPECT_EQ(BallCollectorManager::LabelText(10, 20), "10|20");
    // Alpha blends along; a blend of greys stays grey.
    const glm::vec4 grey = BallCollectorManager::LabelColor(1, 4, {0, 0, 0, 0}, {1, 1, 1, 1});
    EXPECT_NEAR(grey.a, 0.25f, 1e-6f);
    EXPECT_NEAR(grey.r, grey.g, 1e-3f);
    EXPECT_NEAR(grey.g, grey.b, 1e-3f);
    EXPECT_GT(grey.r, 0.05f);
    EXPECT_LT(grey.r, 0.95f);
}

// Between its two colours the counter never turns muddy: every count up to past the target is at
// least as light as the darker end and keeps most of the ends' colourfulness, and it moves
// steadily from one end to the other.
TEST(CupLabel, StaysBrightAndColourfulAtEveryCount) {
    struct Case {
        const char* name;
        glm::vec4 start, reached;
        int target;
    } cases[] = {
        {"red to green", kRed, kGreen, 20},
        {"red to green, small target", kRed, kGreen, 3},
        {"orange to teal", {1.0f, 0.45f, 0.1f, 1}, {0.1f, 0.8f, 0.7f, 1}, 25},
        {"pink to lime", {0.95f, 0.3f, 0.55f, 1}, {0.6f, 0.95f, 0.2f, 1}, 15},
    };
    for (const Case& c : cases) {
        const glm::vec3 a = OkLab::Lch(glm::vec3(c.start)), b = OkLab::Lch(glm::vec3(c.reached));
        const float minL = std::min(a.x, b.x) - 0.005f, minC = 0.5f * std::min(a.y, b.y);
        float lastToStart = 0.0f;
        for (int n = 0; n <= c.target + 5; ++n) {
            const glm::vec4 col = BallCollectorManager::LabelColor(n, c.target, c.start, c.reached);
            const glm::vec3 lch = OkLab::Lch(glm::vec3(col));
            EXPECT_GE(lch.x, minL) << c.name << ": too dark at " << n;
            EXPECT_GE(lch.y, minC) << c.name << ": too grey at " << n;
            EXPECT_FLOAT_EQ(col.a, 1.0f);
            const float toStart =
                glm::length(OkLab::FromSrgb(glm::vec3(col)) - OkLab::FromSrgb(glm::vec3(c.start)));
            EXPECT_GE(toStart, lastToStart - 1e-4f) << c.name << ": turns back at " << n;
            lastToStart = toStart;
        }
    }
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
    ExpectColor(label->Color, BallCollectorManager::LabelColor(10, 20, kRed, kGreen));
    EXPECT_TRUE(w.Registry->AllBallMgrs.empty());
    for (const auto& b : balls) EXPECT_FALSE(b);  // destroyed
}

// The counted ball leaves play in the step it enters; what the player sees is a copy of it
// that keeps falling inside the glass, meets the liquid (never showing below its surface),
// shrinks away there and is gone soon after, while the liquid rises.
TEST(Cup, ACountedBallLeavesPlayAtOnceAndIsSeenToSinkIntoTheLiquid) {
    BallsWorld w(1.0f / 30.0f);  // long frames: the copy moves far in each
    BallCollectorManager* cup = w.AddShippedCup(4, {0, -2.5f, 0});
    CupLiquidLevel* liquid = cup->GetComponentInChildren<CupLiquidLevel>();
    ASSERT_NE(liquid, nullptr);
    w.Step();
    const float emptyLevel = liquid->CurLevel;
    // Thrown in fast and sideways: the copy still stays inside the glass.
    Ref<BallManager> ball = w.Registry->SpawnPlayerBall({-1.8f, 1.0f, 0});
    ball->CurRB->SetVelocity({3.0f, 0, 0});
    const glm::vec4 colour = ball->BallMesh->DrawnMaterial().Color();
    ASSERT_TRUE(w.StepUntil([&] { return cup->GetCollectBallCt() == 1; }, 200));
    w.Step();
    EXPECT_FALSE(ball);
    EXPECT_TRUE(w.Registry->AllBallMgrs.empty());

    Ref<CupSinkingBall> sink = cup->GetComponentInChildren<CupSinkingBall>();
    ASSERT_TRUE(sink);
    SceneObject& copy = sink->GameObject();
    EXPECT_EQ(copy.GetComponent<Collider>(), nullptr) << "a look only, out of physics";
    EXPECT_EQ(copy.GetComponent<Rigidbody>(), nullptr);
    const glm::vec4 shown = copy.GetComponent<MeshRenderer>()->DrawnMaterial().Color();
    ExpectColor(glm::vec4(glm::vec3(shown), 1.0f), glm::vec4(glm::vec3(colour), 1.0f));

    float lastY = copy.GetTransform().Position().y;
    bool fell = false, shrank = false;
    int frames = 0;
    for (; sink && frames < 100; ++frames) {
        const glm::vec3 p = copy.GetTransform().Position();
        fell = fell || p.y < lastY - 1e-4f;
        shrank = shrank || copy.GetTransform().LocalScale().x < sink->FullScale.x * 0.5f;
        EXPECT_GE(p.y, liquid->SurfaceHeight() - sink->Radius * 0.4f - 1e-3f) << "frame " << frames;
        EXPECT_LE(std::abs(p.x - cup->GetTransform().Position().x) + sink->Radius,
                  CupSinkingBall::InsideHalfWidth + 1e-4f);
        lastY = p.y;
        w.Step();
    }
    EXPECT_TRUE(fell);
    EXPECT_TRUE(shrank);
    EXPECT_FALSE(sink) << "gone";
    EXPECT_LE(frames / 30.0f, CupSinkingBall::MaxAge + 0.05f);
    EXPECT_GT(liquid->CurLevel, emptyLevel + 0.2f) << "a quarter of the target raises the liquid";
}

TEST(Cup, OnlyBallsCountAndStrayBallsStay) {
    BallsWorld w;
    BallCollectorManager* cup = w.AddCup(20, {0, -1.5f, 0}, {2, 0.5f, 1});
    SceneObject* box = w.AddLooseBox({-0.5f, 0, 0}, {0.2f, 0.2f, 0.2f});
    BallManager* stray = w.AddStrayBall({0.5f, 0, 0});
    ASSERT_TRUE(w.StepUntil([&] { return cup->GetCollectBallCt() == 1; }, 60));
    w.Step();
    EXPECT_EQ(cup->GetComponentInChildren<CupSinkingBall>(), nullptr) << "a ball that stays is not copied";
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
