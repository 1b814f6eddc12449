#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/render/GlHeaders.h"

#include "platform/core/Result.h"

namespace rc {

/// A linked GL shader program with cached uniform locations. Shader bodies are written once and get a
/// "#version 330 core" or "#version 300 es" prefix (with default precisions) for desktop GL or GLES.
class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;
    GlProgram(GlProgram&& o) noexcept { *this = std::move(o); }
    GlProgram& operator=(GlProgram&& o) noexcept;

    /// Compile and link; fails with the program's name and the compiler's message. A failed build
    /// keeps the program as it was.
    Status Build(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody, bool es);
    /// The version line and precision header prepended to every shader body.
    static std::string Prefix(bool es, bool fragment);
    /// Bind the program.
    void Use() const { glUseProgram(id_); }
    /// Location of a uniform (cached; -1 when the shader does not use it). The name must outlive the program.
    GLint Uniform(const char* name);
    GLuint Id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    /// Frame counter stamp so frame-wide uniforms are set once per program per frame.
    uint64_t frameStamp = 0;

private:
    GLuint id_ = 0;
    std::vector<std::pair<const char*, GLint>> uniforms_;
};

}  // namespace rc
