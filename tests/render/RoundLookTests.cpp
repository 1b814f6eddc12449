// How the round's pieces read on screen: the cup's liquid level, hazards against obstacles and the
// direction marks on a drawn rod.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "game/balls/BallCollectorManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "support/GameTestContext.h"
#include "tests/render/GlTestContext.h"

namespace rc::test {
namespace {

int Luma(glm::u8vec4 c) {
    return (int(c.r) * 54 + int(c.g) * 183 + int(c.b) * 19) / 256;
}

/// The game on a level, drawn offscreen.
class RoundLook : public ::testing::Test {
protected:
    bool Open(int level) {
        KeepGlLoaded();
        GameTestContext::Options o;
        o.video = true;
        o.level = level;
        ctx = std::make_unique<GameTestContext>(o);
        if (!ctx->HasVideo()) return false;
        ctx->Simulate(0.2f);
        return true;
    }
    Image Capture() {
        Image img;
        EXPECT_TRUE(ctx->GetEngine().GetRenderer().ReadPixels(img));
        return img;
    }
    glm::ivec2 Project(glm::vec3 world) const {
        const glm::vec3 s = ctx->GetEngine().MainCamera()->WorldToScreenPoint(world);
        return {int(std::lround(s.x)), int(std::lround(s.y))};
    }
    LevelManager* Level() { return ctx->Runner().InGame()->LvlMgr.Get(); }
    void Save(const Image& img, const std::string& name) { img.SavePng(testing::TempDir() + name); }

    std::unique_ptr<GameTestContext> ctx;
};

#define RC_OPEN_LEVEL_OR_SKIP(level) \
    if (!Open(level)) GTEST_SKIP() << "no offscreen GL context (SDL offscreen driver): " << ctx->VideoError()

/// Highest screen row (origin bottom-left) in a column between two rows where the liquid's yellow shows.
int LiquidTop(const Image& img, int x, int fromY, int toY) {
    int top = -1;
    for (int y = fromY; y <= toY; ++y) {
        const glm::u8vec4 c = img.AtBottomLeft(x, y);
        if (c.r > 180 && c.g > 120 && c.b < 150 && c.r - c.b > 80) top = y;
    }
    return top;
}

TEST_F(RoundLook, CupLiquidRisesFromLowToNearTheRimAtTheTarget) {
    RC_OPEN_LEVEL_OR_SKIP(0);
    BallCollectorManager* cup = Level()->BallCollectorMgr.Get();
    ASSERT_NE(cup, nullptr);
    const glm::vec3 at = cup->GetTransform().Position();
    const int base = Project(at).y, rim = Project(at + glm::vec3(0, 1.15f, 0)).y;
    const int x = Project(at).x;
    ASSERT_GT(rim - base, 40) << "the cup is too small on screen to measure";

    const Image empty = Capture();
    const int low = LiquidTop(empty, x, base, rim);
    cup->CollectBallCt = cup->TargetCollectCt;
    cup->UpdateCollectBallCt();
    ctx->Simulate(1.0f);
    const Image full = Capture();
    Save(full, "rollcup_cup_full.png");
    const int high = LiquidTop(full, x, base, rim);

    ASSERT_GE(low, base) << "no liquid in the empty cup";
    EXPECT_LT(low - base, (rim - base) * 2 / 5) << "an empty round starts low";
    EXPECT_GT(high - low, (rim - base) * 2 / 5) << "the target fills it";
    EXPECT_LT(high, rim) << "and it stays inside the glass";
}

// A kill volume is red and crossed by dark diagonal stripes; an obstacle is a plain blue-grey block.
TEST_F(RoundLook, KillVolumesAreStripedRedUnlikeObstacles) {
    struct Case {
        int level;
        const char* name;
        bool hazard;
    } cases[] = {{2, "Danger1", true}, {1, "Block2", false}};
    for (const Case& c : cases) {
        RC_OPEN_LEVEL_OR_SKIP(c.level);
        SceneObject* piece = Level()->GameObject().FindChild(c.name);
        ASSERT_NE(piece, nullptr) << c.name;
        const Transform& t = piece->GetTransform();
        const glm::vec3 half = t.LossyScale() * 0.5f * 0.8f;  // the inside, clear of its rim
        const glm::ivec2 lo = Project(t.Position() - glm::vec3(half.x, half.y, 0));
        const glm::ivec2 hi = Project(t.Position() + glm::vec3(half.x, half.y, 0));
        const Image img = Capture();
        Save(img, std::string("rollcup_piece_") + c.name + ".png");
        int red = 0, dark = 0, area = 0, crossings = 0;
        for (int y = lo.y; y <= hi.y; ++y) {
            bool wasDark = false;
            for (int x = lo.x; x <= hi.x; ++x) {
                const glm::u8vec4 p = img.AtBottomLeft(x, y);
                const bool isDark = Luma(p) < 110;
                ++area;
                red += p.r > p.g + 60 && p.r > p.b + 50;
                dark += isDark;
                if (x > lo.x && isDark != wasDark) ++crossings;
                wasDark = isDark;
            }
        }
        const int rows = hi.y - lo.y + 1;
        ASSERT_GT(area, 400) << c.name;
        if (c.hazard) {
            EXPECT_GT(red, area / 4) << c.name << " is red";
            EXPECT_GT(dark, area / 4) << c.name << " has dark stripes";
            EXPECT_GT(crossings / rows, 4) << c.name << ": stripes cross every row several times";
        } else {
            EXPECT_LT(red, area / 50) << c.name << " is not red";
            EXPECT_LT(crossings / rows, 1) << c.name << " is plain";
        }
        ctx.reset();
    }
}

// Chevrons along the rod point to the end it was drawn to: on the rod's middle line a mark sits
// further along than the same mark near its edge.
TEST_F(RoundLook, RodChevronsPointToWhereTheStrokeEnded) {
    struct Case {
        float fromX, toX;
    } cases[] = {{-1.6f, 1.6f}, {1.6f, -1.6f}};
    for (const Case& c : cases) {
        RC_OPEN_LEVEL_OR_SKIP(0);
        const float y = -0.5f;
        std::vector<glm::vec2> stroke;
        for (int i = 0; i <= 40; ++i) stroke.push_back({c.fromX + (c.toX - c.fromX) * i / 40.0f, y});
        ctx->DrawStroke(stroke);
        ctx->Simulate(0.1f);
        const Image img = Capture();
        Save(img, c.fromX < c.toX ? "rollcup_rod_right.png" : "rollcup_rod_left.png");

        const int x0 = Project({-1.2f, y, 0}).x, x1 = Project({1.2f, y, 0}).x, yc = Project({0, y, 0}).y;
        // The rod's band: the run of rod pixels (well below the sky's brightness) through yc, taken
        // where most columns put it, then its middle line and a line near its upper edge.
        std::map<std::pair<int, int>, int> bands;
        for (int x = x0; x <= x1; ++x) {
            int top = yc, bottom = yc;
            while (top + 1 < yc + 30 && Luma(img.AtBottomLeft(x, top + 1)) < 205) ++top;
            while (bottom - 1 > yc - 30 && Luma(img.AtBottomLeft(x, bottom - 1)) < 205) --bottom;
            ++bands[{bottom, top}];
        }
        const auto band = std::max_element(bands.begin(), bands.end(), [](const auto& a, const auto& b) {
                              return a.second < b.second;
                          })->first;
        const int thickness = band.second - band.first + 1;
        ASSERT_GE(thickness, 6) << "the rod is not where it was drawn";
        const int mid = (band.first + band.second) / 2, near = mid + (band.second - band.first) * 3 / 8;
        std::vector<int> middle, edge;
        for (int x = x0; x <= x1; ++x) {
            middle.push_back(Luma(img.AtBottomLeft(x, mid)));
            edge.push_back(Luma(img.AtBottomLeft(x, near)));
        }
        // Marks on the middle line: light runs along it.
        int marks = 0;
        for (size_t i = 1; i < middle.size(); ++i) marks += middle[i] > 110 && middle[i - 1] <= 110;
        EXPECT_GE(marks, 4) << "chevrons along the rod";
        // The shift that best lines the edge up with the middle: edge(x) ~ middle(x + s), matching the
        // marks (brightness above each line's mean), not the rod's overall shade.
        auto centred = [](std::vector<int> v) {
            double mean = 0;
            for (int a : v) mean += a;
            mean /= double(v.size());
            std::vector<double> out;
            for (int a : v) out.push_back(a - mean);
            return out;
        };
        const std::vector<double> m = centred(middle), e = centred(edge);
        int bestShift = 0;
        double best = -1e30;
        for (int s = -16; s <= 16; ++s) {
            double sum = 0;
            for (size_t i = 16; i + 16 < m.size(); ++i) sum += e[i] * m[i + s];
            if (sum > best) best = sum, bestShift = s;
        }
        const int want = c.fromX < c.toX ? 1 : -1;
        EXPECT_GE(bestShift * want, 2)
            << "drawn toward " << (want > 0 ? "the right" : "the left") << ", shift " << bestShift;
        ctx.reset();
    }
}

}  // namespace
}  // namespace rc::test
