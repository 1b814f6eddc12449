#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace rc {

/// An RGBA8 image, rows stored top to bottom (the PNG order).
class Image {
public:
    Image() = default;
    /// A width x height image filled with one colour.
    Image(int width, int height, glm::u8vec4 fill = {0, 0, 0, 0});

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    /// Raw bytes, 4 per pixel, rows top to bottom.
    std::vector<uint8_t>& Bytes() { return bytes_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

    /// Pixel at column x, row y counted from the top.
    glm::u8vec4 At(int x, int y) const;
    /// Pixel at screen point (x, y) with the origin at the bottom-left.
    glm::u8vec4 AtBottomLeft(int x, int y) const { return At(x, height_ - 1 - y); }
    /// Set the pixel at column x, row y from the top.
    void Set(int x, int y, glm::u8vec4 c);
    /// Copy another image in with its top-left corner at (x, y); parts outside are clipped.
    void Blit(const Image& src, int x, int y);
    /// Reverse the row order (GL reads bottom row first).
    void FlipRows();

    /// Write a PNG file; false on failure.
    bool SavePng(const std::string& path) const;
    /// Read a PNG as RGBA; empty image on failure.
    static Image LoadFile(const std::string& path);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> bytes_;
};

}  // namespace rc
