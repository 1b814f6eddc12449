/*
 * Builds one picture whose moving parts follow from the time argument alone, so equal sizes and
 * times ask for equal draws. Setup runs once, creating the rod's mesh and the material settings
 * that stay put; Draw then recomputes the rod, balls and confetti for its time between BeginFrame
 * and EndFrame. Scene carries the mesh handle, materials and instance lists from one call to the
 * next, so Draw needs a Scene that Setup has filled.
 */
#pragma once
// A representative frame of a round mid-drop (cup with liquid, spawner funnel, a drawn rod, 30 balls, a
// trail, confetti, the cup counter and the HUD), drawn straight through the renderer, without the game: the
// showcase test checks the renderer's batching and placement with it.
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/MeshFactory.h"
#include "platform/render/RenderMath.h"
#include "platform/render/Renderer.h"

namespace rc::demo {

inline const glm::vec4 kPalette[] = {{0.98f, 0.36f, 0.42f, 1}, {1.0f, 0.64f, 0.22f, 1},
                                     {1.0f, 0.86f, 0.28f, 1},  {0.38f, 0.86f, 0.48f, 1},
                                     {0.32f, 0.62f, 1.0f, 1},  {0.70f, 0.48f, 0.98f, 1}};

/// A tube of a radius along a polyline (the stand-in for the rope engineer's extruded rod).
inline MeshData Tube(const std::vector<glm::vec3>& path, float radius, int sides = 12) {
    // Puts a ring of sides + 1 vertices around each path point and joins neighbouring rings with
    // two triangles per side: 41 points with 12 sides give 41 * 13 = 533 vertices and 40 * 24 =
    // 960 triangles. The path needs at least two distinct points, since the tangent is a
    // normalized difference.
    MeshData m;
    const size_t n = path.size();
    for (size_t i = 0; i < n; ++i) {
        const glm::vec3 t = glm::normalize(path[std::min(i + 1, n - 1)] - path[i > 0 ? i - 1 : 0]);
        // A tangent along z would make this cross product zero, so paths must not run that way;
        // for a path in the xy plane b comes out as +z.
        const glm::vec3 a = glm::normalize(glm::cross(t, glm::vec3(0, 0, 1)));
        const glm::vec3 b = glm::cross(a, t);
        // The extra vertex repeats the first position with texture u = 1 instead of 0, so the last
        // side does not run the texture backwards.
        for (int s = 0; s <= sides; ++s) {
            const float ang = float(s) / float(sides) * 6.2831853f;
            const glm::vec3 nrm = a * std::cos(ang) + b * std::sin(ang);
            m.AddVertex(path[i] + nrm * radius, nrm, {float(s) / float(sides), float(i) / float(n - 1)});
        }
    }
    const uint32_t ring = uint32_t(sides + 1);
    for (uint32_t i = 0; i + 1 < n; ++i)
        for (uint32_t s = 0; s < uint32_t(sides); ++s) {
            const uint32_t p = i * ring + s, q = p + ring;
            // Both triangles are ordered so that the cross product of their edges points outwards,
            // like the vertex normals.
            m.AddTriangle(p, q + 1, p + 1);
            m.AddTriangle(p, q, q + 1);
        }
    return m;
}

/// The rod's centre line at time t (it sags a little so the dynamic mesh really changes).
inline std::vector<glm::vec3> RodPath(float t) {
    // The sine is zero at both ends, so these stay put while the middle's lift above the straight
    // line moves between 0.765 and 0.855. The point count is always 41, so each rebuilt tube keeps
    // its vertex count.
    std::vector<glm::vec3> path;
    for (int i = 0; i <= 40; ++i) {
        const float u = float(i) / 40.0f;
        const float x = -2.3f + 3.4f * u;
        const float y =
            1.4f - 2.6f * u + 0.9f * std::sin(u * 3.1415926f) * (0.9f + 0.05f * std::sin(t * 3.0f));
        path.push_back({x, y, 0.0f});
    }
    return path;
}

struct Scene {
    MeshHandle rod;
    Material cup{"cup", ShaderKind::Lit, {0.97f, 0.97f, 1.0f, 1}};
    Material liquid{"liquid", ShaderKind::Liquid, {0.36f, 0.72f, 1.0f, 1}};
    Material funnel{"funnel", ShaderKind::Lit, {0.98f, 0.5f, 0.62f, 1}};
    Material rodMat{"rod", ShaderKind::Lit, {1.0f, 0.92f, 0.35f, 1}};
    Material ball{"ball", ShaderKind::Lit, {1, 1, 1, 1}};
    Material confetti{"confetti", ShaderKind::Particle, {1, 1, 1, 1}};
    Material ground{"ground", ShaderKind::Lit, {0.62f, 0.86f, 0.55f, 1}};
    // Draw clears and refills these; entry i of a matrix list pairs with entry i of its colour
    // list, so both must grow together.
    std::vector<glm::mat4> balls, particles;
    std::vector<glm::vec4> ballColors, particleColors;
    glm::ivec2 size{540, 960};
};

/// Camera of the demo: at (0, 0.6, -10) looking along +z, 60 degrees.
inline FrameParams Frame(glm::ivec2 size) {
    FrameParams f;
    f.viewport = {0, 0, size.x, size.y};
    f.view = RenderMath::ViewFromPose({0, 0.6f, -10}, glm::quat(1, 0, 0, 0));
    f.projection = RenderMath::Perspective(60.0f, f.viewport.Aspect(), 0.3f, 100.0f);
    return f;
}

inline void Setup(Renderer& r, Scene& s, glm::ivec2 size) {
    s.size = size;
    s.rod = r.CreateMesh(Tube(RodPath(0), 0.12f), MeshUsage::Dynamic);
    s.liquid.SetFloat("_FillLevel", 0.8f);
    s.confetti.SetTexture("ui/confetti");
}

/// Draw one frame at time t.
inline void Draw(Renderer& r, Scene& s, float t) {
    r.BeginFrame(Frame(s.size));
    r.UpdateMesh(s.rod, Tube(RodPath(t), 0.12f));
    r.DrawMesh(s.rod, s.rodMat, glm::mat4(1.0f));

    const glm::vec3 cupPos(1.45f, -4.1f, 0.0f);
    const glm::mat4 cup = glm::scale(glm::translate(glm::mat4(1), cupPos), glm::vec3(1.7f, 1.5f, 1.7f));
    r.DrawMesh(r.FindMesh("cup"), s.cup, cup);
    s.liquid.SetFloat("_WobbleX", 0.25f * std::sin(t * 6.0f));
    s.liquid.SetFloat("_WobbleZ", 0.1f * std::cos(t * 5.0f));
    const glm::mat4 liquid = glm::scale(glm::translate(glm::mat4(1), cupPos + glm::vec3(0, 0.78f, 0)),
                                        glm::vec3(1.48f, 0.66f, 1.48f));
    r.DrawMesh(r.FindMesh("cylinder"), s.liquid, liquid);
    r.DrawMesh(r.FindMesh("box"), s.ground,
               glm::scale(glm::translate(glm::mat4(1), {0, -4.35f, 1.5f}), glm::vec3(9.0f, 0.4f, 4.0f)));

    const glm::mat4 funnel =
        glm::scale(glm::translate(glm::mat4(1), {-1.9f, 3.2f, 0}), glm::vec3(1.0f, 1.1f, 1.0f));
    r.DrawMesh(r.FindMesh("funnel"), s.funnel, funnel);

    // Balls rolling along the rod and dropping into the cup.
    s.balls.clear();
    s.ballColors.clear();
    const auto path = RodPath(t);
    for (int i = 0; i < 30; ++i) {
        // Ball i is i/30 of a lap ahead of ball 0, and the wrap at 1 returns it to the funnel; a
        // lap takes 1 / 0.15, about 6.7 seconds.
        const float u = std::fmod(float(i) / 30.0f + t * 0.15f, 1.0f);
        glm::vec3 p;
        if (u < 0.15f) {
            p = glm::mix(glm::vec3(-1.9f, 3.1f, 0), path[0] + glm::vec3(0, 0.3f, 0), u / 0.15f);
        } else if (u < 0.75f) {
            // Maps the middle stretch onto the path's 40 segments: u = 0.5 gives k = 23.3, a third
            // of the way from point 23 to 24. Capping j keeps j + 1 inside the path if k rounds up
            // to 40.
            const float k = (u - 0.15f) / 0.6f * float(path.size() - 1);
            const size_t j = std::min(size_t(k), path.size() - 2);
            p = glm::mix(path[j], path[j + 1], k - float(j)) + glm::vec3(0, 0.3f, 0);
        } else {
            const float k = (u - 0.75f) / 0.25f;
            p = glm::mix(path.back() + glm::vec3(0, 0.3f, 0), glm::vec3(1.45f, -3.3f, 0), k);
        }
        const float radius = 0.24f + 0.05f * float(i % 3);
        s.balls.push_back(glm::scale(glm::translate(glm::mat4(1), p), glm::vec3(radius * 2.0f)));
        s.ballColors.push_back(kPalette[i % 6]);
    }
    r.DrawInstanced(r.FindMesh("sphere"), s.ball, s.balls, s.ballColors);

    // A trail behind the first ball and a touch trail.
    std::vector<glm::vec3> trail;
    for (int i = 0; i < 16; ++i)
        trail.push_back(path[std::min<size_t>(size_t(i * 2 + 4), path.size() - 1)] +
                        glm::vec3(0, 0.75f, -0.2f));
    LineStyle ls;
    ls.startWidth = 0.16f;
    ls.endWidth = 0.0f;
    ls.startColor = {1, 1, 1, 0.85f};
    ls.endColor = {1, 1, 1, 0};
    r.DrawLine(trail, ls);

    // Confetti around the cup.
    s.particles.clear();
    s.particleColors.clear();
    for (int i = 0; i < 40; ++i) {
        // Successive pieces turn 2.399 rad, about 137 degrees, while the radius grows from 0.6 to
        // 2.16, which spreads them in a spiral without random numbers.
        const float a = float(i) * 2.399f, rr = 0.6f + 0.04f * float(i);
        const glm::vec3 p =
            cupPos + glm::vec3(std::cos(a) * rr, 2.0f + std::sin(a * 1.7f) * 0.8f + 0.02f * float(i), -0.5f);
        glm::mat4 m = glm::translate(glm::mat4(1), p);
        m = glm::rotate(m, a + t * 4.0f, glm::vec3(0, 0, 1));
        s.particles.push_back(glm::scale(m, glm::vec3(0.22f, 0.11f, 1)));
        s.particleColors.push_back(kPalette[(i + 2) % 6]);
    }
    r.DrawInstanced(r.FindMesh("quad"), s.confetti, s.particles, s.particleColors);

    // The cup counter in the world.
    TextStyle counter;
    counter.size = 0.62f;
    counter.color = {1.0f, 0.25f, 0.3f, 1};
    counter.outline = 0.08f;
    counter.outlineColor = {1, 1, 1, 1};
    r.DrawWorldText("12|20", glm::translate(glm::mat4(1), cupPos + glm::vec3(0, 2.2f, -0.9f)), counter);

    // HUD.
    const float w = float(s.size.x), h = float(s.size.y), u = w / 540.0f;
    TextStyle caption;
    caption.size = 40 * u;
    caption.color = {1, 1, 1, 1};
    caption.outline = 0.09f;
    caption.outlineColor = {0.25f, 0.3f, 0.55f, 1};
    caption.shadowOffset = {0, -3 * u};
    r.DrawText("level : 1", {w * 0.5f, h - 70 * u}, caption);
    // Layers are drawn back to front. For sz = 84 and u = 1 the shadow is 96 by 96, reaching 6
    // past each side and 12 below; the lighter face starts 6 higher than the body, leaving a
    // darker rim, and the icon is raised 3 to centre on that face.
    auto button = [&](float cx, float cy, float sz, glm::vec4 color, const char* icon) {
        SpriteStyle shadow;
        shadow.sliced = true;
        shadow.color = {0.1f, 0.1f, 0.25f, 0.28f};
        r.DrawSprite({cx - sz * 0.5f - 6 * u, cy - sz * 0.5f - 12 * u, sz + 12 * u, sz + 12 * u}, "ui/shadow",
                     shadow);
        SpriteStyle body;
        body.sliced = true;
        body.color = color;
        r.DrawSprite({cx - sz * 0.5f, cy - sz * 0.5f, sz, sz}, "ui/rounded", body);
        SpriteStyle top;
        top.sliced = true;
        top.color = glm::mix(color, glm::vec4(1), 0.25f);
        r.DrawSprite({cx - sz * 0.5f, cy - sz * 0.5f + 6 * u, sz, sz - 6 * u}, "ui/rounded", top);
        SpriteStyle iconStyle;
        r.DrawSprite({cx - sz * 0.32f, cy - sz * 0.32f + 3 * u, sz * 0.64f, sz * 0.64f}, icon, iconStyle);
    };
    button(60 * u, h - 140 * u, 84 * u, {1.0f, 0.55f, 0.25f, 1}, "ui/retry");
    button(w - 60 * u, h - 140 * u, 84 * u, {0.45f, 0.5f, 0.95f, 1}, "ui/gear");
    button(w - 60 * u, h - 240 * u, 84 * u, {1.0f, 0.78f, 0.2f, 1}, "ui/bulb");
    SpriteStyle hand;
    r.DrawSprite({w * 0.5f - 10 * u, h * 0.38f, 96 * u, 96 * u}, "ui/hand", hand);
    r.EndFrame();
}

}  // namespace rc::demo
