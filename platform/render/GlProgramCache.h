#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "platform/core/Result.h"
#include "platform/render/GlProgram.h"

namespace rc {

/// The renderer's programs by kind and by the optional parts compiled into them. Each optional part is a
/// #define in the shader body, so a draw runs only the code its material needs: a software rasteriser (and
/// many phone GPUs) runs both sides of a branch, even one on a uniform, for every pixel.
class GlProgramCache {
public:
    enum class Kind : uint8_t { Lit, Unlit, Liquid, Sphere, Particle, Line, Ui, UiLayer, Background };

    /// Optional parts; each kind reads only the ones its shaders test.
    enum Feature : uint32_t {
        kTexture = 1u << 0,   ///< lit, unlit, particle: the colour is multiplied by the texture
        kChevrons = 1u << 1,  ///< lit: chevrons along the texture's v
        kShell = 1u << 2,     ///< lit: a thin shell drawn by its camera-facing skins
        kStripes = 1u << 3,   ///< unlit: hazard stripes and rim
        kSprites = 1u << 4,   ///< ui: quads sampling the sprite atlas
        kText = 1u << 5,      ///< ui: quads sampling the font's distance atlas
        kSurface = 1u << 6,   ///< liquid: the pass over its back faces, the surface seen through the cut
        kCut = 1u << 7,       ///< liquid: the builtin cylinder's walls end at the surface (vertex shader)
    };

    /// Programs for a desktop (es = false) or GLES context.
    explicit GlProgramCache(bool es) : es_(es) {}

    /// Build a program now, so a shader error shows when the renderer starts.
    Status Prepare(Kind kind, uint32_t features);
    /// The program, built on first use; null when it does not build (the error is kept in LastError).
    GlProgram* Get(Kind kind, uint32_t features);
    const std::string& LastError() const { return error_; }
    /// Delete every program (the context must be current).
    void Release() { programs_.clear(); }

private:
    static uint32_t Key(Kind kind, uint32_t features) { return uint32_t(kind) << 16 | features; }

    bool es_;
    std::map<uint32_t, GlProgram> programs_;
    std::map<uint32_t, bool> failed_;
    std::string error_;
};

}  // namespace rc
