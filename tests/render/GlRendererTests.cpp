/*
 * Draws small scenes through GlRenderer, reads the pixels back and checks them against the
 * colours, projected positions and draw counters a correct frame must give. A test brackets its
 * draws with BeginFrame and EndFrame, then reads the result with Capture; Project finds the pixel
 * to probe and Near compares its colour. The fixture opens a context in SetUp for one test, while
 * the last two tests open their own to choose the graphics API. Stats describes the latest frame,
 * so it is read before another one begins. AtBottomLeft counts rows from the bottom of the screen,
 * At from the top.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/MeshFactory.h"
#include "platform/render/RenderMath.h"
#include "tests/render/GlTestContext.h"

namespace rc {
namespace {

constexpr int kW = 160, kH = 240;
const glm::vec4 kBackground{0.2f, 0.3f, 0.4f, 1.0f};

FrameParams Frame(int w = kW, int h = kH) {
    return test::FrontCameraFrame(w, h, kBackground);
}

// Gives the pixel that contains a world point, with y counted from the bottom, so the result
// belongs in AtBottomLeft and not At. The conversion drops the fraction: a screen x of 80.7 lies
// in column 80.
glm::ivec2 Project(const FrameParams& f, glm::vec3 p) {
    const glm::vec3 s = RenderMath::WorldToScreen(f.view, f.projection, f.viewport, p);
    return {int(s.x), int(s.y)};
}

// The wanted colour is in 0 to 1 and is scaled to bytes first: 0.2 becomes 51, so with the default
// tolerance a channel from 48 to 54 passes. Alpha is not compared.
bool Near(glm::u8vec4 c, glm::vec4 want, int tolerance = 3) {
    const glm::ivec4 w(glm::round(want * 255.0f));
    return std::abs(c.r - w.r) <= tolerance && std::abs(c.g - w.g) <= tolerance &&
           std::abs(c.b - w.b) <= tolerance;
}

// GoogleTest builds a new fixture object for each test, so textures, meshes and counters of one
// test do not reach the next.
class GlRendererTest : public ::testing::Test {
protected:
    void SetUp() override { RC_OPEN_GL_OR_SKIP(ctx, kW, kH); }
    // Uses EXPECT and not ASSERT because a fatal assertion returns without a value, which a
    // function returning an Image cannot do. The glGetError check also catches errors raised by
    // the draws before the read, since GL keeps an error flag until it is queried.
    Image Capture() {
        Image img;
        EXPECT_TRUE(r().ReadPixels(img));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return img;
    }
    GlRenderer& r() { return *ctx.renderer; }
    test::GlTestContext ctx;
};

TEST_F(GlRendererTest, RedSphereInFrontOfTheCamera) {
    const FrameParams f = Frame();
    r().BeginFrame(f);
    r().DrawMesh(r().FindMesh("sphere"), Material("red", ShaderKind::Lit, {1, 0, 0, 1}),
                 glm::scale(glm::mat4(1), glm::vec3(3)));
    r().EndFrame();
    const Image img = Capture();
    // The sphere is lit, so its exact shade depends on the lighting; bounds on the channels are
    // enough to tell red. The two corner probes, at (2, 2) and (157, 237), must still hold the
    // clear colour.
    const glm::u8vec4 centre = img.AtBottomLeft(kW / 2, kH / 2);
    EXPECT_GT(centre.r, 150);
    EXPECT_LT(centre.g, 90);
    EXPECT_LT(centre.b, 90);
    EXPECT_TRUE(Near(img.AtBottomLeft(2, 2), kBackground));
    EXPECT_TRUE(Near(img.AtBottomLeft(kW - 3, kH - 3), kBackground));
    EXPECT_EQ(r().Stats().drawCalls, 1u);
}

// Unlit material makes the colour at each projected centre predictable, so a model matrix paired
// with the wrong colour shows at once. Three instances must cost a single draw call.
TEST_F(GlRendererTest, InstancedSpheresLandWhereTheCameraProjectsThem) {
    const FrameParams f = Frame();
    const glm::vec3 at[3] = {{-2, 2, 0}, {0, 0, 0}, {2, -2, 0}};
    const glm::vec4 colors[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    std::vector<glm::mat4> models;
    for (const auto& p : at) models.push_back(glm::scale(glm::translate(glm::mat4(1), p), glm::vec3(1.2f)));
    r().BeginFrame(f);
    r().DrawInstanced(r().FindMesh("sphere"), Material("ball", ShaderKind::Unlit), models, colors);
    r().EndFrame();
    EXPECT_EQ(r().Stats().drawCalls, 1u);
    EXPECT_EQ(r().Stats().instances, 3u);
    const Image img = Capture();
    // Drawing and Project share the same matrices, so a mirrored camera would still pass this
    // loop; the two checks after it pin down which way the axes point.
    for (int i = 0; i < 3; ++i) {
        const glm::ivec2 s = Project(f, at[i]);
        EXPECT_TRUE(Near(img.AtBottomLeft(s.x, s.y), colors[i])) << i;
    }
    // World +x is on the right of the screen, +y at the top.
    EXPECT_GT(Project(f, at[2]).x, kW / 2);
    EXPECT_LT(Project(f, at[2]).y, kH / 2);
}

// Instances and meshes wholly out of view are dropped; the instances left keep their own colours.
TEST_F(GlRendererTest, DrawsOutOfViewAreDropped) {
    const FrameParams f = Frame();
    // The middle instance, at x = 40, is the one out of view. Placing it between the other two
    // means that dropping it shifts the last instance from index 2 to index 1.
    const glm::vec3 at[3] = {{-2, 2, 0}, {40, 0, 0}, {2, -2, 0}};
    const glm::vec4 colors[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    std::vector<glm::mat4> models;
    for (const auto& p : at) models.push_back(glm::scale(glm::translate(glm::mat4(1), p), glm::vec3(1.2f)));
    r().BeginFrame(f);
    r().DrawInstanced(r().FindMesh("sphere"), Material("ball", ShaderKind::Unlit), models, colors);
    r().DrawMesh(r().FindMesh("box"), Material("box", ShaderKind::Unlit, {1, 1, 0, 1}),
                 glm::translate(glm::mat4(1), glm::vec3(0, -30, 0)));
    r().EndFrame();
    // The box at y = -30 is out of view as well and must add no draw call, which leaves the one
    // for the spheres with two instances.
    EXPECT_EQ(r().Stats().drawCalls, 1u);
    EXPECT_EQ(r().Stats().instances, 2u);
    const Image img = Capture();
    // If the colours were not compacted together with the matrices, the sphere at (2, -2) would
    // come out green instead of blue.
    for (int i : {0, 2}) {
        const glm::ivec2 s = Project(f, at[i]);
        EXPECT_TRUE(Near(img.AtBottomLeft(s.x, s.y), colors[i])) << i;
    }
}

TEST_F(GlRendererTest, LitSpheresDrawnAsImpostorsMatchTheMesh) {
    // Round lit spheres take the ray-cast path; a slightly squashed one takes the mesh path.
    const FrameParams f = Frame();
    const Material lit("ball", ShaderKind::Lit, {1, 0.5f, 0, 1});
    // Draws the ball at the given scale next to a wall and returns one flag per pixel, true where
    // the ball shows. The wall has no red and the background's red is 51, so a threshold of 128
    // separates the ball from both.
    auto coverage = [&](glm::vec3 scale) {
        r().BeginFrame(f);
        r().DrawMesh(r().FindMesh("sphere"), lit,
                     glm::scale(glm::translate(glm::mat4(1), {1.5f, 2.5f, -2}), scale));
        r().DrawMesh(r().FindMesh("box"), Material("wall", ShaderKind::Unlit, {0, 0, 1, 1}),
                     glm::scale(glm::translate(glm::mat4(1), {3.5f, 2.5f, -2}), glm::vec3(2)));
        r().EndFrame();
        const Image img = Capture();
        std::vector<bool> mask;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) mask.push_back(img.AtBottomLeft(x, y).r > 128);
        return mask;
    };
    const auto impostor = coverage(glm::vec3(3));
    // A stretch of 0.1 percent in y is enough to leave the round-sphere path, yet too small to
    // move the outline noticeably.
    const auto mesh = coverage(glm::vec3(3, 3.003f, 3));
    int covered = 0, differ = 0;
    for (size_t i = 0; i < mesh.size(); ++i) {
        covered += mesh[i];
        differ += mesh[i] != impostor[i];
    }
    // The first bound makes sure the ball is large enough for the second to mean something. The
    // second allows for edge pixels in proportion: with 3000 covered pixels, fewer than 100 may
    // differ.
    EXPECT_GT(covered, 1500);
    EXPECT_LT(differ, covered / 30) << "same outline, and the box cuts both the same way";
}

// The glass stands nearer the camera but is submitted first. Blending it in submission order would
// mix it with the background or let the wall cover it; drawn after the wall, half red over blue
// gives (0.5, 0, 0.5).
TEST_F(GlRendererTest, TransparentDrawsBlendOverOpaqueWhateverTheOrder) {
    const FrameParams f = Frame();
    Material glass("glass", ShaderKind::Unlit, {1, 0, 0, 0.5f});
    glass.SetTransparent(true);
    r().BeginFrame(f);
    r().DrawMesh(r().FindMesh("quad"), glass,
                 glm::scale(glm::translate(glm::mat4(1), {0, 0, -1}), glm::vec3(4)));
    r().DrawMesh(r().FindMesh("quad"), Material("wall", ShaderKind::Unlit, {0, 0, 1, 1}),
                 glm::scale(glm::mat4(1), glm::vec3(6)));
    r().EndFrame();
    const Image img = Capture();
    EXPECT_TRUE(Near(img.AtBottomLeft(kW / 2, kH / 2), {0.5f, 0, 0.5f, 1}, 6));
}

// A glass drawn by its camera-facing faces with two skins composited looks like the glass drawn with both
// faces.
TEST_F(GlRendererTest, AThinShellWithTwoSkinsMatchesItsDoubleSidedLook) {
    const FrameParams f = Frame();
    const glm::mat4 model =
        glm::scale(glm::rotate(glm::translate(glm::mat4(1), {0, -2, 0}), -0.35f, {1, 0, 0}), glm::vec3(5));
    // The large wall behind the cup is strongly blue while the glass is almost white, so how much
    // of the wall is hidden reads directly as a colour difference.
    auto draw = [&](const Material& glass) {
        r().BeginFrame(f);
        r().DrawMesh(r().FindMesh("quad"), Material("wall", ShaderKind::Unlit, {0.1f, 0.2f, 0.9f, 1}),
                     glm::scale(glm::translate(glm::mat4(1), {0, 0, 6}), glm::vec3(20)));
        r().DrawMesh(r().FindMesh("cup"), glass, model);
        r().EndFrame();
        return Capture();
    };
    Material both("both", ShaderKind::Lit, {0.95f, 0.97f, 1.0f, 0.55f});
    both.SetTransparent(true);
    both.SetDoubleSided(true);
    Material skins("skins", ShaderKind::Lit, both.Color());
    skins.SetTransparent(true);
    skins.SetFloat("_Skins", 2.0f);
    // Copied from the two-skin material so that the skin count is the only difference between
    // them. Blended over one another, two layers of alpha 0.55 hide 1 - 0.45 * 0.45, about 0.80,
    // of what is behind them, against 0.55 for one.
    Material one = skins;
    one.SetFloat("_Skins", 1.0f);
    const Image want = draw(both), got = draw(skins), single = draw(one);
    // Mean colour difference over the glass's pixels (0-255 per channel).
    auto meanDiff = [&](const Image& a) {
        double sum = 0.0;
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const glm::ivec4 w(want.At(x, y)), d = glm::abs(w - glm::ivec4(a.At(x, y)));
                // Pixels equal in all three images are outside the glass and would dilute the
                // mean. The test does not depend on the image passed in, so both calls average
                // over the same set of pixels and their results can be compared.
                if (w == glm::ivec4(single.At(x, y)) && w == glm::ivec4(got.At(x, y))) continue;
                sum += (d.r + d.g + d.b) / 3.0;
                ++n;
            }
        // With too few glass pixels the mean says little, so a huge value is returned instead,
        // which fails the limit of 11 below.
        return n > 3000 ? sum / n : 1e9;
    };
    const double twoSkins = meanDiff(got), oneSkin = meanDiff(single);
    EXPECT_LT(twoSkins, 11.0) << "the same look within shading of the hidden skins";
    EXPECT_GT(oneSkin, 2.0 * twoSkins) << "one skin alone is visibly thinner";
}

// A fine black and white checker drawn far smaller than its texels reads as the grey of its smaller levels.
TEST_F(GlRendererTest, MipmappedTexturesAreGreyWhenDrawnSmall) {
    Image checker(64, 64);
    // Any 2 x 2 block holds two white and two black texels, so the first smaller level already
    // averages to an even grey of about 127.5.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            checker.Set(x, y, (x + y) % 2 ? glm::u8vec4(255) : glm::u8vec4(0, 0, 0, 255));
    r().RegisterTexture("test/checker", checker, true);
    Material m("checker", ShaderKind::Unlit, {1, 1, 1, 1});
    m.SetTexture("test/checker");
    const FrameParams f = Frame();
    r().BeginFrame(f);
    // With 64 texels across about 12 pixels, one pixel spans more than five texels. Sampling the
    // full-size level would give black, white or some chance mix, depending on where the sample
    // falls.
    r().DrawMesh(r().FindMesh("quad"), m, glm::scale(glm::mat4(1), glm::vec3(0.8f)));  // about 12 pixels wide
    r().EndFrame();
    const Image img = Capture();
    const glm::u8vec4 c = img.AtBottomLeft(kW / 2, kH / 2);
    EXPECT_NEAR(c.r, 128, 12);
    EXPECT_NEAR(c.g, 128, 12);
}

// Both quads have alpha 1, so the centre shows whichever was drawn last. Sorting by distance alone
// would put the nearer red quad there; the draw order must outrank distance for the green one to
// win.
TEST_F(GlRendererTest, AHigherDrawOrderDrawsOverNearerTransparentDraws) {
    const FrameParams f = Frame();
    Material nearGlass("near", ShaderKind::Unlit, {1, 0, 0, 1});
    nearGlass.SetTransparent(true);
    Material overlay("overlay", ShaderKind::Unlit, {0, 1, 0, 1});
    overlay.SetTransparent(true);
    overlay.SetDrawOrder(1);
    r().BeginFrame(f);
    r().DrawMesh(r().FindMesh("quad"), overlay, glm::scale(glm::mat4(1), glm::vec3(4)));
    r().DrawMesh(r().FindMesh("quad"), nearGlass,
                 glm::scale(glm::translate(glm::mat4(1), {0, 0, -2}), glm::vec3(2)));
    r().EndFrame();
    const Image img = Capture();
    EXPECT_TRUE(Near(img.AtBottomLeft(kW / 2, kH / 2), {0, 1, 0, 1}, 6)) << "the farther overlay on top";
}

TEST_F(GlRendererTest, LiquidIsCutAtItsTiltedSurface) {
    const FrameParams f = Frame();
    Material liquid("liquid", ShaderKind::Liquid, {0.2f, 0.5f, 1.0f, 1});
    liquid.SetFloat("_FillLevel", 0.0f);
    liquid.SetFloat("_FoamWidth", 0.0001f);
    const glm::mat4 model = glm::scale(glm::mat4(1), glm::vec3(4, 2, 4));  // y from -2 to 2 in the world
    // Changes the captured material, so settings carry over from one call to the next. Only
    // _WobbleX is set on each call.
    auto frame = [&](float wobbleX) {
        liquid.SetFloat("_WobbleX", wobbleX);
        r().BeginFrame(f);
        r().DrawMesh(r().FindMesh("cylinder"), liquid, model);
        r().EndFrame();
        return Capture();
    };
    // Front surface points in object space (x, y) with z on the side facing the camera.
    auto pixel = [&](const Image& img, float x, float y) {
        // Solves the cylinder's circle of radius 0.5 for z and takes the negative root, the side
        // facing the camera: x = 0.3 gives z = -0.4. An x beyond 0.5 either way would put a
        // negative number under the root.
        const glm::vec3 local(x, y, -std::sqrt(0.25f - x * x));
        const glm::ivec2 s = Project(f, glm::vec3(model * glm::vec4(local, 1)));
        return img.AtBottomLeft(s.x, s.y);
    };
    const Image level = frame(0.0f);
    EXPECT_FALSE(Near(pixel(level, 0.0f, -0.4f), kBackground, 20)) << "below the surface: liquid";
    EXPECT_TRUE(Near(pixel(level, 0.0f, 0.4f), kBackground)) << "above the surface: cut away";
    EXPECT_FALSE(Near(pixel(level, 0.3f, -0.1f), kBackground, 20));
    // Tilted: the surface rises with +x and falls with -x.
    const Image tilted = frame(1.0f);
    // Both probes change state against the level surface at 0: y = 0.15 was above it and is now
    // liquid, while y = -0.15 was below it and is now cut away.
    EXPECT_FALSE(Near(pixel(tilted, 0.3f, 0.15f), kBackground, 20));
    EXPECT_TRUE(Near(pixel(tilted, -0.3f, -0.15f), kBackground));
    // Tilted away from the camera: through the cut near wall the far inside shows, painted as the surface.
    liquid.SetFloat("_WobbleZ", 1.0f);
    // Passing 0 undoes the earlier x tilt, so the surface leans along z alone.
    const Image away = frame(0.0f);
    // The surface colour is the liquid's mixed with 28 percent white: red 0.2 * 0.72 + 0.28 =
    // 0.424, or 108 as a byte, and green 0.64, or 163. Blue stays at 1.
    EXPECT_TRUE(Near(pixel(away, 0.0f, 0.1f), {0.2f * 0.72f + 0.28f, 0.5f * 0.72f + 0.28f, 1.0f, 1.0f}, 6));
}

// The builtin cylinder's liquid has its walls moved down to the surface by the vertex shader; a copy of the
// same mesh is cut by its pixels only. Both show the same liquid but for the edge pixels along the cut line
// (and the outline, which the cut one fades over its last pixel), seen from above through the cut: a level
// surface, tilted ones, one dipping under the floor on one side, an empty cylinder and a nearly full one
// whose top cap shows in part.
TEST_F(GlRendererTest, LiquidCutAtItsVerticesLooksAsTheOneCutByItsPixels) {
    const FrameParams f = Frame();
    // Built with its own handle, so the renderer does not treat it as the builtin cylinder and the
    // pixel cut alone shapes it.
    const MeshHandle copy = r().CreateMesh(MeshFactory::Cylinder(0.5f, 2.0f, 24));
    const glm::mat4 model =
        glm::rotate(glm::scale(glm::mat4(1), glm::vec3(5, 3, 5)), -0.6f, glm::vec3(1, 0, 0));
    // The mesh reaches from -1 to 1 in its own y, so a fill of -1.5 is the empty case and 0.9 the
    // nearly full one.
    struct Case {
        float fill, wobbleX, wobbleZ;
    } cases[] = {{0.0f, 0.0f, 0.0f},   {-0.5f, 0.8f, 0.3f}, {-0.8f, 0.0f, 1.2f},
                 {-0.9f, -1.0f, 0.0f}, {-1.5f, 0.0f, 0.0f}, {0.9f, 0.4f, 0.0f}};
    for (const Case& k : cases) {
        // The liquid is translucent, so a layer too many or too few changes the colour even where
        // the outline agrees.
        Material liquid("liquid", ShaderKind::Liquid, {0.9f, 0.6f, 0.1f, 0.8f});
        liquid.SetTransparent(true);
        liquid.SetFloat("_FillLevel", k.fill);
        liquid.SetFloat("_WobbleX", k.wobbleX);
        liquid.SetFloat("_WobbleZ", k.wobbleZ);
        auto frame = [&](MeshHandle mesh) {
            r().BeginFrame(f);
            r().DrawMesh(mesh, liquid, model);
            r().EndFrame();
            return Capture();
        };
        const Image cut = frame(r().FindMesh("cylinder")), plain = frame(copy);
        // True when the pixel or one of its eight neighbours is background in the pixel-cut image.
        // Such pixels are left out of the count, because the two ways of cutting fade the rim
        // differently. Clamping keeps the lookups inside the image at its borders.
        auto outline = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (Near(plain.At(std::clamp(x + dx, 0, kW - 1), std::clamp(y + dy, 0, kH - 1)),
                             kBackground, 2))
                        return true;
            return false;
        };
        int shown = 0, differ = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const glm::ivec4 a(cut.At(x, y)), b(plain.At(x, y));
                if (!Near(plain.At(x, y), kBackground, 2)) ++shown;
                // A pixel counts as different when at least one channel, alpha included, is off by
                // more than 16 levels.
                if (!outline(x, y) && glm::any(glm::greaterThan(glm::abs(a - b), glm::ivec4(16)))) ++differ;
            }
        SCOPED_TRACE(testing::Message() << "fill " << k.fill << " wobble " << k.wobbleX << ", " << k.wobbleZ);
        // The allowance is for pixels along the cut line, which can lie inside the outline where
        // the far wall or the floor shows behind it.
        EXPECT_LE(differ, 120) << "of " << shown << " liquid pixels";
    }
    r().DestroyMesh(copy);
}

// A ribbon of width 1 along y = 0 reaches 0.5 to either side, so y = 0.4 must be yellow and y =
// 0.6 background. The inner probe gets a wider tolerance because it sits close to the edge.
TEST_F(GlRendererTest, LineRibbonHasItsWidthAndColour) {
    const FrameParams f = Frame();
    const glm::vec3 line[] = {{-3, 0, 0}, {0, 0, 0}, {3, 0, 0}};
    LineStyle style;
    style.startWidth = style.endWidth = 1.0f;
    style.startColor = style.endColor = {1, 1, 0, 1};
    r().BeginFrame(f);
    r().DrawLine(line, style);
    r().EndFrame();
    const Image img = Capture();
    const glm::ivec2 c = Project(f, {0, 0, 0});
    EXPECT_TRUE(Near(img.AtBottomLeft(c.x, c.y), {1, 1, 0, 1}));
    const glm::ivec2 inside = Project(f, {1, 0.4f, 0}), outside = Project(f, {1, 0.6f, 0});
    EXPECT_TRUE(Near(img.AtBottomLeft(inside.x, inside.y), {1, 1, 0, 1}, 8));
    EXPECT_TRUE(Near(img.AtBottomLeft(outside.x, outside.y), kBackground));
}

// The model matrix stays the identity throughout, so the quad can only move through the vertices
// given to UpdateMesh.
TEST_F(GlRendererTest, DynamicMeshFollowsItsUpdates) {
    const FrameParams f = Frame();
    MeshData quad = MeshFactory::Quad({2, 2});
    const MeshHandle mesh = r().CreateMesh(quad, MeshUsage::Dynamic);
    const Material white("w", ShaderKind::Unlit, {1, 1, 1, 1});
    const glm::ivec2 left = Project(f, {-2, 0, 0}), right = Project(f, {2, 0, 0});
    for (float x : {-2.0f, 2.0f}) {
        // Starts from the untouched quad each time, because Transform changes the mesh in place:
        // moving by -2 and then by 2 on the same data would end at 0.
        MeshData moved = quad;
        moved.Transform(glm::translate(glm::mat4(1), {x, 0, 0}));
        ASSERT_TRUE(r().UpdateMesh(mesh, moved));
        r().BeginFrame(f);
        r().DrawMesh(mesh, white, glm::mat4(1));
        r().EndFrame();
        const Image img = Capture();
        // Both places are probed on each pass, so the second one also proves that the old vertices
        // at x = -2 are gone. The quad is 2 wide and reaches from -3 to -1 on the first pass, well
        // clear of the other probe.
        EXPECT_EQ(Near(img.AtBottomLeft(left.x, left.y), {1, 1, 1, 1}), x < 0);
        EXPECT_EQ(Near(img.AtBottomLeft(right.x, right.y), {1, 1, 1, 1}), x > 0);
    }
    // Drawing with the handle of a destroyed mesh must be ignored without a draw call, not fail.
    r().DestroyMesh(mesh);
    r().BeginFrame(f);
    r().DrawMesh(mesh, white, glm::mat4(1));
    r().EndFrame();
    EXPECT_EQ(r().Stats().drawCalls, 0u);
}

TEST_F(GlRendererTest, BackFacesAreCulledUnlessDoubleSided) {
    const FrameParams f = Frame();
    // Half a turn about y shows the quad's back to the camera without moving its centre.
    const glm::mat4 turned = glm::rotate(glm::mat4(1), 3.1415926f, glm::vec3(0, 1, 0));
    const glm::mat4 left = glm::translate(glm::mat4(1), {-2, 0, 0}),
                    right = glm::translate(glm::mat4(1), {2, 0, 0});
    Material one("one", ShaderKind::Unlit, {1, 1, 1, 1});
    Material two = one;
    two.SetDoubleSided(true);
    r().BeginFrame(f);
    r().DrawMesh(r().FindMesh("quad"), one, left);            // faces the camera
    r().DrawMesh(r().FindMesh("quad"), one, turned);          // faces away: culled
    // The turn has to be applied before the shift. In the order turned * right the half turn would
    // carry the quad from x = 2 to x = -2, on top of the first one.
    r().DrawMesh(r().FindMesh("quad"), two, right * turned);  // faces away, double-sided
    r().EndFrame();
    const Image img = Capture();
    // Pairs the x of each quad with whether it should be seen; only the single-sided one turned
    // away, at 0, is missing.
    for (auto [x, visible] : {std::pair{-2.0f, true}, {0.0f, false}, {2.0f, true}}) {
        const glm::ivec2 s = Project(f, {x, 0, 0});
        EXPECT_EQ(Near(img.AtBottomLeft(s.x, s.y), {1, 1, 1, 1}), visible) << x;
    }
}

TEST_F(GlRendererTest, UiSpritesUseScreenPixelsFromTheBottomLeft) {
    // The same UI is repeated for three frames because it moves into its layer only after holding
    // still; a single frame would be drawn straight, without the saving checked below.
    for (int frame = 0; frame < 3; ++frame) {
        r().BeginFrame(Frame());
        r().DrawRect({0, 0, 40, 30}, {1, 0, 0, 1});
        r().DrawSprite({80, 120, 64, 64}, "ui/circle", SpriteStyle{});
        r().EndFrame();
    }
    EXPECT_EQ(r().Stats().drawCalls, 1u) << "a UI that holds still is one draw";
    const Image img = Capture();
    EXPECT_TRUE(Near(img.AtBottomLeft(5, 5), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(img.At(5, 5), kBackground)) << "row 0 of the image is the top of the screen";
    // The sprite's rectangle starts at (80, 120) and is 64 wide, so its centre is (112, 152). The
    // probe at (82, 122) is about 42 pixels from there, outside the circle's radius of 32.
    EXPECT_TRUE(Near(img.AtBottomLeft(112, 152), {1, 1, 1, 1}));
    EXPECT_TRUE(Near(img.AtBottomLeft(82, 122), kBackground)) << "corner of the circle's rect stays clear";
}

// Stacked translucent sprites and outlined, shadowed text over a scene: drawn straight in a frame where the
// UI changed, laid from the UI's layer while it holds still. On whole pixels the two agree but for rounding;
// a turned sprite off the grid whose rim is all but clear differs at most at a few pixels of its edge. A
// sprite whose rim is not clear (a plain rectangle) off the grid keeps the UI out of the layer.
TEST_F(GlRendererTest, UiLookIsTheSameFromItsLayerAsDrawnStraight) {
    const FrameParams f = Frame();
    enum class Disc { OnGrid, Turned, Rectangle };
    // Draws one complete frame with the UI placed at x. Calling it again with the same arguments
    // is a UI that holds still; another x or disc counts as a change.
    auto frame = [&](float x, Disc disc) {
        r().BeginFrame(f);
        r().DrawMesh(r().FindMesh("sphere"), Material("red", ShaderKind::Lit, {1, 0, 0, 1}),
                     glm::scale(glm::mat4(1), glm::vec3(3)));
        SpriteStyle glow;
        glow.color = {0.2f, 0.4f, 1.0f, 0.3f};
        r().DrawSprite({x - 10, 100, 84, 84}, "ui/glow", glow);
        SpriteStyle style;
        style.color = {1.0f, 0.9f, 0.2f, 0.7f};
        if (disc == Disc::OnGrid) r().DrawSprite({x, 110, 64, 64}, "ui/circle", style);
        style.rotation = 0.3f;
        // The fractions in position and size put the sprite's edges between pixels, the case where
        // resampling from a layer could show.
        if (disc == Disc::Turned) r().DrawSprite({x + 0.4f, 110.5f, 64.3f, 64.3f}, "ui/circle", style);
        if (disc == Disc::Rectangle) r().DrawSprite({x + 0.4f, 110.5f, 64.3f, 64.3f}, "ui/white", style);
        TextStyle text;
        text.size = 30;
        text.outline = 0.09f;
        text.shadowOffset = {0, -2};
        r().DrawText("ab", {x + 32.3f, 142.6f}, text);
        r().EndFrame();
        return Capture();
    };
    // Pixels differing by more than `by`, and the largest difference.
    auto compare = [](const Image& a, const Image& b, int by) {
        glm::ivec2 out(0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const glm::ivec4 d =
                    glm::abs(glm::ivec4(a.AtBottomLeft(x, y)) - glm::ivec4(b.AtBottomLeft(x, y)));
                const int m = std::max({d.r, d.g, d.b});
                out.x += m > by;
                out.y = std::max(out.y, m);
            }
        return out;
    };
    for (Disc disc : {Disc::OnGrid, Disc::Turned, Disc::Rectangle}) {
        SCOPED_TRACE(int(disc));
        // The UI differs here from whatever was drawn before, so this frame is drawn straight and
        // serves as the reference.
        const Image straight = frame(80.0f, disc);
        // Moving to x = 40 and staying there lets the layer take over, so the counters below
        // describe the settled state.
        for (int i = 0; i < 3; ++i) frame(40.0f, disc);
        EXPECT_EQ(r().Stats().drawCalls, disc == Disc::Rectangle ? 3u : 2u)
            << "the sphere, and one draw for the whole UI when it is in the layer (else a sprite and a text "
               "run)";
        // Returning to x = 80 is a change and is drawn straight again, so its image is dropped;
        // the next call repeats it and gives the layered image at the reference's position.
        frame(80.0f, disc);
        const Image layered = frame(80.0f, disc);  // held still again: drawn into the layer again
        const glm::ivec2 d = compare(straight, layered, 2);
        // The rectangle never enters the layer, so both of its images come from the same path and
        // must match exactly. The on-grid disc may differ by rounding of up to 2 levels, the
        // turned one by more at no more than four pixels.
        const int mostDiffering = disc == Disc::Turned ? 4 : 0;  // over 2 levels
        EXPECT_LE(d.x, mostDiffering);
        EXPECT_LE(d.y, disc == Disc::Rectangle ? 0 : 12);
    }
}

TEST_F(GlRendererTest, TextDrawsInsideItsMeasuredBox) {
    const FrameParams f = Frame();
    r().BeginFrame(f);
    r().EndFrame();
    // A frame without text serves as the reference, so a pixel that differs from it must come from
    // the text.
    const Image empty = Capture();
    TextStyle style;
    style.size = 36;
    style.color = {1, 1, 1, 1};
    const glm::vec2 anchor(80, 120);
    r().BeginFrame(f);
    r().DrawText("Hi 12", anchor, style);
    r().EndFrame();
    const Image text = Capture();
    const glm::vec2 box = r().MeasureText("Hi 12", 36);
    int changed = 0, outside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (text.AtBottomLeft(x, y) == empty.AtBottomLeft(x, y)) continue;
            ++changed;
            // Adding 0.5 measures from the pixel's centre, and 2 pixels of slack allow for soft
            // glyph edges. For a box 60 wide around x = 80 the limit is 32: column 111 is 31.5
            // away and inside, column 112 is 32.5 away and outside.
            if (std::abs(x + 0.5f - anchor.x) > box.x * 0.5f + 2 ||
                std::abs(y + 0.5f - anchor.y) > box.y * 0.5f + 2)
                ++outside;
        }
    EXPECT_GT(changed, 150);
    EXPECT_EQ(outside, 0);
}

TEST_F(GlRendererTest, WorldTextAppearsWhereItsAnchorProjects) {
    const FrameParams f = Frame();
    TextStyle style;
    style.size = 1.0f;
    style.color = {1, 1, 1, 1};
    r().BeginFrame(f);
    r().DrawWorldText("88", glm::translate(glm::mat4(1), {1.5f, 2.0f, 0}), style);
    r().EndFrame();
    const Image img = Capture();
    const glm::ivec2 at = Project(f, {1.5f, 2.0f, 0});
    int near = 0, far = 0;
    // Nothing but the text is drawn, so a pixel off the background belongs to it. It is counted as
    // near within 20 columns and 15 rows of the projected anchor, otherwise as far; a wrong scale
    // or position shows up in the second count.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (Near(img.AtBottomLeft(x, y), kBackground, 2)) continue;
            (std::abs(x - at.x) < 20 && std::abs(y - at.y) < 15 ? near : far)++;
        }
    EXPECT_GT(near, 60);
    EXPECT_EQ(far, 0);
}

TEST_F(GlRendererTest, ScreenshotPngRoundTrip) {
    r().BeginFrame(Frame());
    // Different colours in opposite corners reveal an image flipped either way. The second
    // rectangle starts at (140, 220) and ends at the top right of the screen.
    r().DrawRect({0, 0, 20, 20}, {0, 1, 0, 1});
    r().DrawRect({kW - 20.0f, kH - 20.0f, 20, 20}, {1, 0, 1, 1});
    r().EndFrame();
    const std::string path = testing::TempDir() + "rollcup_render_roundtrip.png";
    ASSERT_TRUE(r().SaveScreenshot(path));
    // Read before another frame begins, so it holds the same picture as the saved file.
    const Image frame = Capture();
    const Image png = Image::LoadFile(path);
    // The file is removed before the size assertions, which would otherwise leave it behind on
    // failure.
    std::remove(path.c_str());
    ASSERT_EQ(png.Width(), kW);
    ASSERT_EQ(png.Height(), kH);
    // PNG is lossless, so the bytes must match exactly, with no tolerance.
    EXPECT_EQ(png.Bytes(), frame.Bytes());
    EXPECT_TRUE(Near(png.At(5, kH - 5), {0, 1, 0, 1})) << "bottom-left of the screen is the PNG's last rows";
    EXPECT_TRUE(Near(png.At(kW - 5, 5), {1, 0, 1, 1}));
}

TEST(GlesContext, ShadersCompileAsGlsl300Es) {
    test::GlTestContext ctx;
    RC_OPEN_GL_OR_SKIP(ctx, 64, 64, GlApi::Es);
    ASSERT_TRUE(ctx.renderer->IsEs());
    FrameParams f = Frame(64, 64);
    Image frames[2];
    // The passes write to frames 0, 1 and 1, so the second capture is overwritten and the
    // comparison is between the first, drawn straight, and the third, taken from the layer.
    for (int i = 0; i < 3; ++i) {  // the UI drawn straight, then into its layer, then from it
        ctx.renderer->BeginFrame(f);
        ctx.renderer->DrawMesh(ctx.renderer->FindMesh("sphere"),
                               Material("red", ShaderKind::Lit, {1, 0, 0, 1}),
                               glm::scale(glm::mat4(1), glm::vec3(3)));
        ctx.renderer->DrawText("ok", {32, 10}, {});
        ctx.renderer->DrawRect({0, 54, 10, 10}, {0, 1, 0, 1});
        ctx.renderer->EndFrame();
        ASSERT_TRUE(ctx.renderer->ReadPixels(frames[i == 0 ? 0 : 1]));
    }
    EXPECT_EQ(ctx.renderer->Stats().drawCalls, 2u)
        << "the sphere and the UI (text and a sprite) from its layer";
    EXPECT_GT(frames[1].AtBottomLeft(32, 32).r, 150);
    EXPECT_LT(frames[1].AtBottomLeft(32, 32).g, 90);
    int differing = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const glm::ivec4 d =
                glm::abs(glm::ivec4(frames[0].AtBottomLeft(x, y)) - glm::ivec4(frames[1].AtBottomLeft(x, y)));
            differing += std::max({d.r, d.g, d.b}) > 2;
        }
    EXPECT_EQ(differing, 0) << "the UI from its layer looks as drawn straight";
}

// Each optional shader part (texture, chevrons, shell, stripes, a textured particle) is compiled only when a
// draw first needs it: every one must build, draw, and (but the shell, made to look like both faces) change
// the look of the same material without it, on desktop GL and on GLES.
TEST(ShaderParts, EveryMaterialPartBuildsAndShowsOnBothApis) {
    struct Case {
        const char* name;
        ShaderKind shader;
        const char* mesh;
        bool transparent;
        const char* key;  // the float that turns the part on, or null for the texture
        float value;
        bool changesLook;
    };
    const Case cases[] = {
        {"lit textured", ShaderKind::Lit, "cylinder", false, nullptr, 0.0f, true},
        {"lit chevrons", ShaderKind::Lit, "cylinder", false, "_Chevrons", 0.5f, true},
        {"lit shell", ShaderKind::Lit, "cylinder", true, "_Skins", 2.0f, false},
        {"unlit textured", ShaderKind::Unlit, "quad", false, nullptr, 0.0f, true},
        {"unlit stripes", ShaderKind::Unlit, "quad", false, "_Stripes", 0.5f, true},
        {"particle textured", ShaderKind::Particle, "quad", true, nullptr, 0.0f, true},
    };
    // The context is local to the loop body, so it is gone before the next API opens its own, and
    // parts built for one API are not reused by the other. An API that cannot be opened is passed
    // over so that the other is still tested.
    for (GlApi api : {GlApi::Desktop, GlApi::Es}) {
        test::GlTestContext ctx;
        if (!ctx.Open(64, 64, api)) continue;  // a driver without this API
        // Solid green shows against the red material however the two combine: multiplied they give
        // black, replaced they give green.
        Image green(4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) green.Set(x, y, glm::u8vec4(0, 255, 0, 255));
        ctx.renderer->RegisterTexture("test/green", green, true);
        auto draw = [&](const Material& m, const char* mesh) {
            ctx.renderer->BeginFrame(Frame(64, 64));
            ctx.renderer->DrawMesh(ctx.renderer->FindMesh(mesh), m, glm::scale(glm::mat4(1), glm::vec3(3)));
            ctx.renderer->EndFrame();
            Image img;
            EXPECT_TRUE(ctx.renderer->ReadPixels(img));
            return img;
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (ctx.renderer->IsEs() ? " on GLES" : " on desktop GL"));
            // A new material per case keeps one part's settings out of the next. It is drawn once
            // without the part, as the reference, and then again with just that one setting added.
            Material m(c.name, c.shader, {1, 0, 0, 1});
            m.SetTransparent(c.transparent);
            const Image plain = draw(m, c.mesh);
            if (c.key)
                m.SetFloat(c.key, c.value);
            else
                m.SetTexture("test/green");
            const Image part = draw(m, c.mesh);
            // Drawing nothing would also differ from the plain image, so the centre pixel is
            // checked against the background first.
            EXPECT_FALSE(Near(part.AtBottomLeft(32, 32), kBackground, 10)) << "nothing drawn";
            if (c.changesLook) {
                EXPECT_NE(part.Bytes(), plain.Bytes()) << "the part does not show";
            }
        }
    }
}

}  // namespace
}  // namespace rc
