#pragma once
#include <glm/glm.hpp>

namespace rc {

/// Shelf packer for texture atlases: places rectangles left to right in rows, a new row when one is full.
class AtlasPacker {
public:
    /// A packer for a width x height area with a gap of padding pixels around each rectangle.
    AtlasPacker(int width, int height, int padding = 2);
    /// Top-left corner of a free w x h spot, or (-1, -1) when it does not fit.
    glm::ivec2 Place(int w, int h);
    /// Lowest row used so far (the height actually needed).
    int UsedHeight() const { return shelfY_ + shelfHeight_ + padding_; }

private:
    int width_, height_, padding_;
    int x_, shelfY_, shelfHeight_ = 0;
};

}  // namespace rc
