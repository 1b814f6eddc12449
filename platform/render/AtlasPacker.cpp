/*
 * Keeps only the current shelf open and never returns to an earlier one, so placing tall
 * rectangles first wastes less height.
 */
#include "platform/render/AtlasPacker.h"

#include <algorithm>

namespace rc {

AtlasPacker::AtlasPacker(int width, int height, int padding)
    : width_(width), height_(height), padding_(padding), x_(padding), shelfY_(padding) {}

glm::ivec2 AtlasPacker::Place(int w, int h) {
    if (w + 2 * padding_ > width_) return {-1, -1};
    if (x_ + w + padding_ > width_) {
        // With padding 1, a shelf at y 1 whose tallest rectangle is 20 high puts the next one at
        // 22.
        shelfY_ += shelfHeight_ + padding_;
        x_ = padding_;
        shelfHeight_ = 0;
    }
    if (shelfY_ + h + padding_ > height_) return {-1, -1};
    const glm::ivec2 at(x_, shelfY_);
    x_ += w + padding_;
    shelfHeight_ = std::max(shelfHeight_, h);
    return at;
}

}  // namespace rc
