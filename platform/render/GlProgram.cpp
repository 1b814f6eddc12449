/*
 * Compiles a vertex and a fragment body behind a shared version prefix, links them and remembers
 * uniform locations by name. Build works on local shader and program ids and replaces the held
 * program only after a successful link, so each failure path returns with the old one untouched.
 * Uniform looks names up in the linked program, so it is only useful after Build has succeeded.
 */
#include "platform/render/GlProgram.h"

#include <cstring>

namespace rc {
namespace {

// Returns 0 on failure, with the driver's message in log when one is given; the failed shader is
// deleted here, so the caller owns only a non-zero result.
GLuint Compile(GLenum type, const std::string& source, std::string* log) {
    GLuint s = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        std::string text(size_t(len > 1 ? len : 1), '\0');
        glGetShaderInfoLog(s, len, nullptr, text.data());
        if (log) *log = text;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GlProgram::~GlProgram() {
    if (id_) glDeleteProgram(id_);
}

// The source is left with id 0, so its destructor deletes nothing. The stamp moves too, because it
// describes uniform values stored in the program object.
GlProgram& GlProgram::operator=(GlProgram&& o) noexcept {
    if (this != &o) {
        if (id_) glDeleteProgram(id_);
        id_ = std::exchange(o.id_, 0);
        uniforms_ = std::move(o.uniforms_);
        frameStamp = o.frameStamp;
    }
    return *this;
}

std::string GlProgram::Prefix(bool es, bool fragment) {
    if (!es) return "#version 330 core\n";
    std::string p = "#version 300 es\n";
    p += fragment ? "precision highp float;\nprecision highp int;\nprecision mediump sampler2D;\n"
                  : "precision highp float;\nprecision highp int;\n";
    return p;
}

Status GlProgram::Build(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody,
                        bool es) {
    std::string log;
    GLuint vs = Compile(GL_VERTEX_SHADER, Prefix(es, false) + std::string(vertexBody), &log);
    if (!vs) return Fail(std::string(name) + " vertex shader: " + log);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, Prefix(es, true) + std::string(fragmentBody), &log);
    if (!fs) {
        glDeleteShader(vs);
        return Fail(std::string(name) + " fragment shader: " + log);
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    // A program keeps its attached shaders alive, so they can be released here whether or not the
    // link worked.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
        std::string text(size_t(len > 1 ? len : 1), '\0');
        glGetProgramInfoLog(prog, len, nullptr, text.data());
        glDeleteProgram(prog);
        return Fail(std::string(name) + " link: " + text);
    }
    if (id_) glDeleteProgram(id_);
    id_ = prog;
    uniforms_.clear();
    return {};
}

GLint GlProgram::Uniform(const char* name) {
    // The pointer test settles repeated use of one literal cheaply; strcmp catches equal names at
    // other addresses. A location of -1 is cached as well.
    for (const auto& [n, loc] : uniforms_)
        if (n == name || std::strcmp(n, name) == 0) return loc;
    const GLint loc = glGetUniformLocation(id_, name);
    uniforms_.emplace_back(name, loc);
    return loc;
}

}  // namespace rc
