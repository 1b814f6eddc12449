/*
 * Holds RGBA8 pixels in one tightly packed byte array, where pixel (x, y) starts at byte (y *
 * width + x) * 4. The per-pixel calls ignore coordinates outside the image, and block copies work
 * on whole row spans. PNG files pass through the stb libraries in the same layout, so rows need no
 * conversion on the way in or out.
 */
#include "platform/render/Image.h"

#include <algorithm>
#include <cstring>

#include <stb_image.h>
#include <stb_image_write.h>

namespace rc {

// The size is clamped first because bytes_ is declared after width_ and height_ and is sized from
// them; a negative side gives an empty image.
Image::Image(int width, int height, glm::u8vec4 fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), bytes_(size_t(width_) * height_ * 4) {
    for (size_t i = 0; i < bytes_.size(); i += 4) {
        bytes_[i] = fill.r;
        bytes_[i + 1] = fill.g;
        bytes_[i + 2] = fill.b;
        bytes_[i + 3] = fill.a;
    }
}

glm::u8vec4 Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    const uint8_t* p = &bytes_[(size_t(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::Set(int x, int y, glm::u8vec4 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &bytes_[(size_t(y) * width_ + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

// Overwrites all four channels without blending. With x = -3, a 10 wide source and an 8 wide
// target, x0 is 3 and x1 is min(10, 11) = 10, so seven pixels land at column 0.
void Image::Blit(const Image& src, int x, int y) {
    for (int sy = 0; sy < src.height_; ++sy) {
        const int dy = y + sy;
        if (dy < 0 || dy >= height_) continue;
        const int x0 = std::max(0, -x);
        const int x1 = std::min(src.width_, width_ - x);
        if (x1 <= x0) continue;
        std::memcpy(&bytes_[(size_t(dy) * width_ + x + x0) * 4],
                    &src.bytes_[(size_t(sy) * src.width_ + x0) * 4], size_t(x1 - x0) * 4);
    }
}

void Image::FlipRows() {
    const size_t stride = size_t(width_) * 4;
    std::vector<uint8_t> row(stride);
    // Stops at half the height, so an odd middle row stays put: with 5 rows, 0 swaps with 4 and 1
    // with 3.
    for (int y = 0; y < height_ / 2; ++y) {
        uint8_t* a = &bytes_[size_t(y) * stride];
        uint8_t* b = &bytes_[size_t(height_ - 1 - y) * stride];
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

bool Image::SavePng(const std::string& path) const {
    if (Empty()) return false;
    return stbi_write_png(path.c_str(), width_, height_, 4, bytes_.data(), width_ * 4) != 0;
}

Image Image::LoadFile(const std::string& path) {
    int w = 0, h = 0, n = 0;
    // The last argument forces four channels whatever the file holds; n receives the file's own
    // count and is not used.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) return {};
    Image img;
    img.width_ = w;
    img.height_ = h;
    img.bytes_.assign(data, data + size_t(w) * h * 4);
    stbi_image_free(data);
    return img;
}

}  // namespace rc
