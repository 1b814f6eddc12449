/*
 * Keeps an unchanging UI in a texture so it can be laid over the scene instead of being drawn
 * sprite by sprite. Use runs first each frame: it compares the batch with the previous frame's,
 * checks that its quads suit a one-sample texture, and works out whether the texture is stale. If
 * it is, the caller draws the batch between BeginUpdate and EndUpdate, which records the vertices
 * in held_ and has Cover rebuild the rectangles. The GL calls act on the current context, so
 * Release and the destructor need the one the names were made in.
 */
#include "platform/render/GlUiLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rc {
namespace {

// Compares raw bytes, so a difference without visible effect, such as 0.0 against -0.0, only costs
// a redraw. The empty test keeps memcmp from being given null pointers.
bool Same(const std::vector<UiVertex>& a, const std::vector<UiVertex>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(UiVertex)) == 0);
}

// Allows rounding noise of under 1/64 pixel (about 0.0156): 10.01 counts as whole, 10.02 does not.
bool Whole(float v) {
    return std::abs(v - std::round(v)) < 1.0f / 64.0f;
}

// A quad upright with its corners on whole pixels.
bool OnPixelGrid(const UiVertex* q) {
    const bool upright = q[0].position.y == q[1].position.y && q[1].position.x == q[2].position.x &&
                         q[2].position.y == q[3].position.y && q[3].position.x == q[0].position.x;
    // Two opposite corners are enough, since the other two share their coordinates once the quad
    // is upright.
    return upright && Whole(q[0].position.x) && Whole(q[0].position.y) && Whole(q[2].position.x) &&
           Whole(q[2].position.y);
}

struct Rect {
    int x0, y0, x1, y1;
    // The far edges are exclusive: boxes spanning x 0 to 10 and 10 to 20 touch but share no pixel,
    // so they stay separate.
    bool Overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

}  // namespace

GlUiLayer::~GlUiLayer() {
    Release();
}

void GlUiLayer::Release() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (texture_) glDeleteTextures(1, &texture_);
    framebuffer_ = texture_ = 0;
    width_ = height_ = 0;
    stale_ = true;
    held_.clear();
}

bool GlUiLayer::Use(const SpriteBatch& batch, const std::vector<uint8_t>& clearEdges,
                    const Viewport& viewport) {
    const std::vector<UiVertex>& now = batch.Vertices();
    const bool held = Same(now, last_);
    // Stored before any return, so the next call compares with this frame even when the layer is
    // refused.
    last_ = now;
    if (!held) return false;
    // Writing the bound as q + 3 avoids unsigned wrap on an empty batch. A quad without a flag is
    // treated as having visible edges.
    for (size_t q = 0; q + 3 < now.size(); q += 4)
        if (!(q / 4 < clearEdges.size() && clearEdges[q / 4]) && !OnPixelGrid(&now[q])) return false;
    if (viewport.width != width_ || viewport.height != height_) {
        // Texture storage made by glTexStorage2D cannot be resized, so a new screen size needs new
        // objects; BeginUpdate makes them.
        Release();
        width_ = viewport.width;
        height_ = viewport.height;
    }
    // The framebuffer test matters for an empty batch: it equals the empty held_ left by Release,
    // though no texture exists yet.
    stale_ = !framebuffer_ || !Same(now, held_);
    return true;
}

bool GlUiLayer::BeginUpdate() {
    // The target bound on entry need not be framebuffer 0, so it is remembered for EndUpdate and
    // for the failure path.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous_);
    if (!framebuffer_) {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width_, height_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Rebinding before the check means a failure leaves the caller's target bound. With
        // framebuffer_ back at 0, the next accepted Use reports the layer stale and creation is
        // tried again.
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous_));
        if (!complete) {
            glDeleteFramebuffers(1, &framebuffer_);
            glDeleteTextures(1, &texture_);
            framebuffer_ = texture_ = 0;
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

void GlUiLayer::EndUpdate(const SpriteBatch& batch) {
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous_));
    held_ = batch.Vertices();
    stale_ = false;
    Cover(batch);
}

// The pixel boxes of the quads, grown to whole pixels and merged where they overlap, so each pixel is laid
// over once.
void GlUiLayer::Cover(const SpriteBatch& batch) {
    std::vector<Rect> rects;
    const std::vector<UiVertex>& v = batch.Vertices();
    for (size_t q = 0; q + 3 < v.size(); q += 4) {
        float x0 = v[q].position.x, x1 = x0, y0 = v[q].position.y, y1 = y0;
        for (size_t i = 1; i < 4; ++i) {
            x0 = std::min(x0, v[q + i].position.x);
            x1 = std::max(x1, v[q + i].position.x);
            y0 = std::min(y0, v[q + i].position.y);
            y1 = std::max(y1, v[q + i].position.y);
        }
        // Rounds outwards and clips to the layer: x from 10.3 to 20.2 becomes 10 to 21. A quad
        // wholly off screen ends up empty or inverted and is dropped below.
        Rect r{std::max(int(std::floor(x0)), 0), std::max(int(std::floor(y0)), 0),
               std::min(int(std::ceil(x1)), width_), std::min(int(std::ceil(y1)), height_)};
        if (r.x0 >= r.x1 || r.y0 >= r.y1) continue;
        for (size_t i = 0; i < rects.size();) {
            if (!rects[i].Overlaps(r)) {
                ++i;
                continue;
            }
            // The union may take in pixels no quad touches; the texture is clear there, so laying
            // them over changes nothing.
            r = {std::min(r.x0, rects[i].x0), std::min(r.y0, rects[i].y0), std::max(r.x1, rects[i].x1),
                 std::max(r.y1, rects[i].y1)};
            rects.erase(rects.begin() + std::ptrdiff_t(i));
            i = 0;  // the grown box may now reach one passed before
        }
        rects.push_back(r);
    }
    vertices_.clear();
    indices_.clear();
    for (const Rect& r : rects) {
        const uint32_t base = uint32_t(vertices_.size());
        const float x0 = float(r.x0), y0 = float(r.y0), x1 = float(r.x1), y1 = float(r.y1);
        for (const glm::vec2 p : {glm::vec2(x0, y0), glm::vec2(x1, y0), glm::vec2(x1, y1), glm::vec2(x0, y1)})
            vertices_.push_back({glm::vec3(p, 0.0f), glm::vec2(0.0f), {}, {}, {}});
        indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

}  // namespace rc
