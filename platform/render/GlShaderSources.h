#pragma once

namespace rc {

/// GLSL bodies of the renderer's programs, written to compile both as GLSL 3.30 core and GLSL ES 3.00
/// (GlProgram adds the version line). Vertex attribute locations are fixed:
/// meshes 0 position, 1 normal, 2 uv, 3-6 instance model matrix, 7 instance colour;
/// lines 0 position, 1 uv, 2 colour; UI and text 0 position, 1 uv, 2 colour, 3 params, 4 outline colour.
struct GlShaderSources {
    /// Shared lighting function Shade(albedo, normal, toViewer), placed before the lit and liquid bodies.
    static const char* const kLighting;
    /// Outline coverage OutlineCoverage() of the shell and cut liquid forms, placed after the
    /// lighting.
    static const char* const kOutline;
    /// Stripe and chevron marks (uPattern), placed before the lit and unlit bodies.
    static const char* const kPattern;
    static const char* const kMeshVertex;
    static const char* const kLitFragment;
    static const char* const kUnlitFragment;
    static const char* const kLiquidFragment;
    static const char* const kSphereVertex;
    static const char* const kSphereFragment;
    static const char* const kParticleVertex;
    static const char* const kParticleFragment;
    static const char* const kLineVertex;
    static const char* const kLineFragment;
    static const char* const kUiVertex;
    static const char* const kUiFragment;
    /// Copies the UI layer's texel under each pixel (uTex, the screen's size; uOrigin, the viewport's
    /// corner).
    static const char* const kUiLayerFragment;
    static const char* const kBackgroundVertex;
    static const char* const kBackgroundFragment;
};

}  // namespace rc
