// The glass and the cut liquid are drawn at one sample per pixel and fade their own outlines: the edge must
// ramp over a pixel where the faces end, not move.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include "tests/render/GlTestContext.h"

namespace rc::outline {
namespace {

constexpr int kW = 160, kH = 240;
const glm::vec4 kBackground{0.2f, 0.3f, 0.4f, 1.0f};

FrameParams Frame() {
    return test::FrontCameraFrame(kW, kH, kBackground);
}

// How far a pixel is from the background, by its most changed channel.
int Away(const Image& img, int x, int y) {
    const glm::ivec4 c(img.At(x, y)), bg(glm::round(kBackground * 255.0f));
    return std::max({std::abs(c.r - bg.r), std::abs(c.g - bg.g), std::abs(c.b - bg.b)});
}

// Along one scanline from outside inwards: where the shape starts, and whether its first pixel is a partial
// one (well under the shape's own difference from the background a few pixels in).
struct Crossing {
    int at;
    bool partial;
};
std::optional<Crossing> Cross(const Image& img, glm::ivec2 from, glm::ivec2 step, int length) {
    for (int i = 0; i + 3 < length; ++i) {
        const glm::ivec2 p = from + step * i;
        if (Away(img, p.x, p.y) <= 3) continue;
        const glm::ivec2 in = p + step * 3;
        return Crossing{i, Away(img, p.x, p.y) * 4 < Away(img, in.x, in.y) * 3};
    }
    return std::nullopt;
}

class SoftOutlineTest : public ::testing::Test {
protected:
    void SetUp() override { RC_OPEN_GL_OR_SKIP(ctx, kW, kH); }
    Image Draw(const char* mesh, const Material& m, const glm::mat4& model) {
        GlRenderer& r = *ctx.renderer;
        r.BeginFrame(Frame());
        r.DrawMesh(r.FindMesh(mesh), m, model);
        r.EndFrame();
        Image img;
        EXPECT_TRUE(r.ReadPixels(img));
        return img;
    }
    test::GlTestContext ctx;
};

// Seen a little from above, as the game shows them: the bottom edge (an arc, crossed by columns) and the side
// silhouette (crossed by rows) of each, against the same mesh drawn opaque with hard edges.
TEST_F(SoftOutlineTest, GlassAndLiquidOutlinesRampOverTheirLastPixel) {
    Material glass("glass", ShaderKind::Lit, {0.95f, 0.97f, 1.0f, 0.55f});
    glass.SetTransparent(true);
    glass.SetFloat("_Skins", 2.0f);
    Material liquid("liquid", ShaderKind::Liquid, {1.0f, 0.78f, 0.25f, 0.9f});
    liquid.SetTransparent(true);
    liquid.SetFloat("_FillLevel", 0.2f);
    const Material solid("solid", ShaderKind::Lit, {0.9f, 0.9f, 0.9f, 1.0f});
    const glm::mat4 tilt = glm::rotate(glm::mat4(1), -0.45f, glm::vec3(1, 0, 0));
    struct Case {
        const char* name;
        const char* mesh;
        const Material* material;
        glm::mat4 model;
    } cases[] = {
        {"glass", "cup", &glass,
         glm::translate(glm::scale(tilt, glm::vec3(4.5f, 5.0f, 4.5f)), glm::vec3(0, -0.5f, 0))},
        {"liquid", "cylinder", &liquid, glm::scale(tilt, glm::vec3(4.5f, 2.0f, 4.5f))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image soft = Draw(c.mesh, *c.material, c.model), hard = Draw(c.mesh, solid, c.model);
        int x0 = kW, x1 = -1, y0 = kH, y1 = -1;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (Away(hard, x, y) > 3) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        ASSERT_LT(x0, x1);
        struct Edge {
            const char* name;
            glm::ivec2 step;
            int first, last;  // the scanlines crossing it
        } edges[] = {
            {"bottom", {0, -1}, x0 + (x1 - x0) / 5, x1 - (x1 - x0) / 5},
            {"left side", {1, 0}, y1 - (y1 - y0) * 3 / 5, y1 - (y1 - y0) * 2 / 5},
        };
        for (const Edge& e : edges) {
            SCOPED_TRACE(e.name);
            int lines = 0, partial = 0, moved = 0;
            for (int s = e.first; s <= e.last; ++s) {
                const glm::ivec2 from = e.step.y != 0 ? glm::ivec2(s, kH - 1) : glm::ivec2(0, s);
                const auto a = Cross(soft, from, e.step, kW), b = Cross(hard, from, e.step, kW);
                ASSERT_TRUE(a && b);
                ++lines;
                partial += a->partial;
                moved += std::abs(a->at - b->at) > 1;
            }
            EXPECT_GE(partial * 2, lines) << "edge pixels that are partly covered";
            EXPECT_EQ(moved, 0) << "scanlines where the edge moved by more than a pixel, of " << lines;
        }
    }
}

}  // namespace
}  // namespace rc::outline
