// The run report's per-round rod entries: the retained rod's drawn samples and where its
// particles are when the report is written.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/GameTestContext.h"
#include "support/StrokeShapes.h"

namespace rc::test {
namespace {

glm::vec3 Vec(const nlohmann::ordered_json& j) {
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// Distance from x to the polyline through the points.
float DistanceToPolyline(const nlohmann::ordered_json& pts, const glm::vec3& x) {
    float best = 1e30f;
    for (size_t k = 0; k + 1 < pts.size(); ++k) {
        const glm::vec3 a = Vec(pts[k]), d = Vec(pts[k + 1]) - a;
        const float t = std::clamp(glm::dot(x - a, d) / glm::dot(d, d), 0.0f, 1.0f);
        best = std::min(best, glm::length(x - (a + t * d)));
    }
    return best;
}

// A stroke drawn faster than the frames come: the rod still follows every place the finger passed,
// at a phone's frame rate as at a desktop's.
TEST(RoundReport, AFastStrokeKeepsItsShapeWhenFramesAreSlow) {
    const StrokeShape u = CurledStrokeShapes().front();
    nlohmann::ordered_json path = nlohmann::ordered_json::array();
    for (glm::vec2 p : u.path) path.push_back({p.x, p.y, 0.0f});
    for (float dt : {1.0f / 60.0f, 1.0f / 10.0f}) {  // samples are 0.25 apart at least
        GameTestContext ctx({.level = 0, .dt = dt});
        ctx.Step();
        ctx.DrawStroke(u.path, 1.0f / 600.0f);  // two frames at ten a second
        ctx.Simulate(0.5f);
        const auto round = ctx.Report()["rounds"].back();
        ASSERT_EQ(round["rods"].size(), 1u) << dt;
        const auto& drawn = round["rods"][0]["drawn"];
        float worst = 0.0f;
        for (glm::vec2 p : u.path) worst = std::max(worst, DistanceToPolyline(drawn, glm::vec3(p, 0.0f)));
        EXPECT_LT(worst, 0.3f) << "frame of " << dt << " s: " << drawn.dump();
        for (const auto& d : drawn) EXPECT_LT(DistanceToPolyline(path, Vec(d)), 1e-3f) << dt;
    }
}

TEST(RoundReport, ListsEachRoundsRetainedRodWithItsDrawnSamplesAndParticles) {
    GameTestContext ctx({.level = 0});
    ctx.Step();
    const StrokeShape u = CurledStrokeShapes().front();
    ctx.DrawStroke(u.path, 1.0f / 180.0f);
    ctx.Simulate(2.0f);

    auto round = ctx.Report()["rounds"].back();
    ASSERT_EQ(round["rods"].size(), 1u) << round.dump();
    const auto& rod = round["rods"][0];
    EXPECT_EQ(rod["kind"], "rod");
    EXPECT_FLOAT_EQ(rod["restLength"].get<float>(), round["rodRestLength"].get<float>());
    const auto& drawn = rod["drawn"];
    ASSERT_GE(drawn.size(), 20u);
    EXPECT_LT(glm::length(Vec(drawn[0]) - glm::vec3(u.path.front(), 0.0f)), 1e-4f);
    EXPECT_LT(glm::length(Vec(drawn.back()) - glm::vec3(u.path.back(), 0.0f)), 0.26f);
    for (size_t k = 1; k < drawn.size(); ++k)
        EXPECT_GT(glm::length(Vec(drawn[k]) - Vec(drawn[k - 1])), 0.25f) << k;
    // The particles, more of them than samples, still lie along the drawn stroke.
    const auto& points = rod["points"];
    ASSERT_GT(points.size(), drawn.size());
    EXPECT_LT(glm::length(Vec(points[0]) - Vec(drawn[0])), 0.01f);
    for (const auto& p : points) EXPECT_LT(DistanceToPolyline(drawn, Vec(p)), 0.05f) << p.dump();

    // A tap in the next round keeps no rod; the first round still lists its own.
    ASSERT_TRUE(ctx.Press("OnRetryButtonPressed"));
    ctx.Step();
    ctx.DrawStroke({{0.7f, -1.2f}});
    ctx.Simulate(1.0f);
    const auto rounds = ctx.Report()["rounds"];
    ASSERT_EQ(rounds.size(), 2u);
    EXPECT_FALSE(rounds[1]["rodRetained"].get<bool>());
    EXPECT_TRUE(rounds[1]["rods"].empty()) << rounds[1].dump();
    EXPECT_EQ(rounds[0]["rods"].size(), 1u);
    EXPECT_EQ(rounds[0]["rods"][0]["points"].size(), points.size());
}

// A driver that only touches the screen (the browser test) wins level 1 from the report's
// solution strokes, at the window's own size and at a phone's.
TEST(RoundReport, TheSolutionOnTheScreenWinsWhenTouchedThere) {
    for (const glm::vec2 size : {glm::vec2(540.0f, 960.0f), glm::vec2(1170.0f, 2532.0f)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        GameTestContext ctx({.level = 0});
        ctx.GetEngine().SetScreenSize(size);
        ctx.Step();
        const auto rep = ctx.Report();
        EXPECT_EQ(rep["screen"]["width"].get<float>(), size.x);
        EXPECT_EQ(rep["screen"]["height"].get<float>(), size.y);
        ASSERT_EQ(rep["solutionOnScreen"].size(), 1u) << rep["solutionOnScreen"].dump();
        const auto& line = rep["solutionOnScreen"][0];
        ASSERT_GE(line.size(), 2u);
        double t = ctx.GetScene().GetTime().unscaledTime + 0.1;
        for (size_t i = 0; i < line.size(); ++i, t += 0.05) {
            ScriptedEvent e;
            e.kind = i == 0 ? ScriptedEvent::Kind::PointerDown : ScriptedEvent::Kind::PointerMove;
            e.hasPosition = true;
            e.screen = {line[i][0].get<float>(), line[i][1].get<float>()};
            e.t = t;
            ctx.Runner().Script()->Add(e);
        }
        ScriptedEvent up;
        up.kind = ScriptedEvent::Kind::PointerUp;
        up.t = t;
        ctx.Runner().Script()->Add(up);
        EXPECT_TRUE(ctx.SimulateUntil([&] { return ctx.Report()["gameState"] == "LevelComplete"; }, 30.0f))
            << ctx.Report()["rounds"].dump();
    }
}

}  // namespace
}  // namespace rc::test
