/*
 * Turns a program kind and a set of feature bits into a linked GL program, building it the first
 * time it is asked for and handing back the stored one after that. The kind picks the shader
 * bodies and shared chunks, the bits become #define lines in front of them, and the two together
 * form the map key. A combination that fails to build is remembered too, so it is not compiled
 * again on every draw. Building needs a current GL context.
 */
#include "platform/render/GlProgramCache.h"

#include "platform/render/GlShaderSources.h"

namespace rc {
namespace {

struct Source {
    const char* name;
    const char* vs;
    const char* fs;
    // Chunks put before the fragment body: lighting brings the outline chunk with it.
    bool lighting, pattern;
};

Source SourceOf(GlProgramCache::Kind kind) {
    using K = GlProgramCache::Kind;
    using S = GlShaderSources;
    switch (kind) {
        case K::Lit:
            return {"lit", S::kMeshVertex, S::kLitFragment, true, true};
        case K::Unlit:
            return {"unlit", S::kMeshVertex, S::kUnlitFragment, false, true};
        case K::Liquid:
            return {"liquid", S::kMeshVertex, S::kLiquidFragment, true, false};
        case K::Sphere:
            return {"sphere", S::kSphereVertex, S::kSphereFragment, true, false};
        case K::Particle:
            return {"particle", S::kParticleVertex, S::kParticleFragment, false, false};
        case K::Line:
            return {"line", S::kLineVertex, S::kLineFragment, false, false};
        case K::Ui:
            return {"ui", S::kUiVertex, S::kUiFragment, false, false};
        case K::UiLayer:
            return {"ui layer", S::kUiVertex, S::kUiLayerFragment, false, false};
        case K::Background:
            return {"background", S::kBackgroundVertex, S::kBackgroundFragment, false, false};
    }
    return {"lit", S::kMeshVertex, S::kLitFragment, true, true};
}

// One line per set bit, in table order: kTexture | kShell (1 | 4) gives "#define TEXTURE" and
// "#define SHELL".
std::string Defines(uint32_t features) {
    static const std::pair<uint32_t, const char*> names[] = {
        {GlProgramCache::kTexture, "TEXTURE"}, {GlProgramCache::kChevrons, "CHEVRONS"},
        {GlProgramCache::kShell, "SHELL"},     {GlProgramCache::kStripes, "STRIPES"},
        {GlProgramCache::kSprites, "SPRITES"}, {GlProgramCache::kText, "TEXT"},
        {GlProgramCache::kSurface, "SURFACE"}, {GlProgramCache::kCut, "CUT"},
    };
    std::string d;
    for (const auto& [bit, name] : names)
        if (features & bit) d += std::string("#define ") + name + "\n";
    return d;
}

}  // namespace

Status GlProgramCache::Prepare(Kind kind, uint32_t features) {
    if (Get(kind, features)) return {};
    return Fail(error_);
}

GlProgram* GlProgramCache::Get(Kind kind, uint32_t features) {
    // Features must stay below bit 16, where the kind starts: Liquid (2) with kCut (128) gives
    // 131200.
    const uint32_t key = Key(kind, features);
    if (auto it = programs_.find(key); it != programs_.end()) return &it->second;
    if (failed_.count(key)) return nullptr;
    const Source s = SourceOf(kind);
    const std::string defines = Defines(features);
    // Defines come first so that the chunks can test them too; the body comes last because GLSL
    // needs declarations before use.
    const std::string fragment = defines + (s.lighting ? GlShaderSources::kLighting : "") +
                                 (s.lighting ? GlShaderSources::kOutline : "") +
                                 (s.pattern ? GlShaderSources::kPattern : "") + s.fs;
    GlProgram p;
    if (Status built = p.Build(s.name, defines + s.vs, fragment, es_); !built) {
        error_ = built.error();
        failed_[key] = true;
        return nullptr;
    }
    // glUniform1i sets the bound program's uniforms, so a first build leaves this program bound.
    // Samplers the shader lacks have location -1, which GL ignores.
    p.Use();
    glUniform1i(p.Uniform("uTex"), 0);
    glUniform1i(p.Uniform("uSprites"), 0);
    glUniform1i(p.Uniform("uFont"), 1);
    // Map nodes don't move on later inserts, so the pointer holds until Release.
    return &programs_.emplace(key, std::move(p)).first->second;
}

}  // namespace rc
