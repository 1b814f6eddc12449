#include "platform/render/SpriteAtlas.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>

#include "platform/render/AtlasPacker.h"
#include "platform/render/UiIcons.h"

namespace rc {

void SpriteAtlas::Add(std::string id, Image image, glm::vec4 border) {
    for (auto& p : pending_) {
        if (p.id == id) {
            p.image = std::move(image);
            p.border = border;
            return;
        }
    }
    pending_.push_back({std::move(id), std::move(image), border});
}

bool SpriteAtlas::Build(int width, int maxSize) {
    // Tallest first keeps the shelves tight.
    std::vector<size_t> order(pending_.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return pending_[a].image.Height() > pending_[b].image.Height();
    });
    constexpr int kPad = 4;  // keeps neighbours apart under filtering and mipmaps
    AtlasPacker packer(width, maxSize, kPad);
    std::vector<glm::ivec2> spots(pending_.size());
    for (size_t i : order) {
        spots[i] = packer.Place(pending_[i].image.Width(), pending_[i].image.Height());
        if (spots[i].x < 0) return false;
    }
    int height = 64;
    while (height < packer.UsedHeight()) height *= 2;
    atlas_ = Image(width, height);
    sprites_.clear();
    index_.clear();
    for (size_t i = 0; i < pending_.size(); ++i) {
        const Pending& p = pending_[i];
        atlas_.Blit(p.image, spots[i].x, spots[i].y);
        Sprite s;
        s.id = p.id;
        s.size = {p.image.Width(), p.image.Height()};
        s.uvMin = glm::vec2(spots[i]) / glm::vec2(width, height);
        s.uvMax = glm::vec2(spots[i] + s.size) / glm::vec2(width, height);
        s.border = p.border;
        index_[s.id] = sprites_.size();
        sprites_.push_back(std::move(s));
    }
    pending_.clear();
    return true;
}

const Sprite* SpriteAtlas::Find(std::string_view id) const {
    auto it = index_.find(std::string(id));
    return it == index_.end() ? nullptr : &sprites_[it->second];
}

Image SpriteAtlas::Extract(const Sprite& s) const {
    Image out(s.size.x, s.size.y);
    const int x0 = int(std::lround(s.uvMin.x * atlas_.Width()));
    const int y0 = int(std::lround(s.uvMin.y * atlas_.Height()));
    for (int y = 0; y < s.size.y; ++y)
        for (int x = 0; x < s.size.x; ++x) out.Set(x, y, atlas_.At(x0 + x, y0 + y));
    return out;
}

std::shared_ptr<const SpriteAtlas> SpriteAtlas::SharedUi() {
    static std::mutex mutex;
    static std::shared_ptr<const SpriteAtlas> shared;
    std::lock_guard lock(mutex);
    if (!shared) {
        auto atlas = std::make_shared<SpriteAtlas>();
        UiIcons::AddTo(*atlas);
        atlas->Build();
        shared = atlas;
    }
    return shared;
}

}  // namespace rc
