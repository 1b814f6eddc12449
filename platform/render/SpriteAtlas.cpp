/*
 * Packs many small images into one and finds them again by id. Images wait in a queue until Build
 * places them, or LoadBaked replaces the whole atlas with one that SaveBaked wrote earlier. Both
 * fill the same image, sprite list and id index, and both leave the built atlas alone when they
 * fail. SharedUi ties this together: it tries the baked files first and draws the icons only if
 * none fits.
 */
#include "platform/render/SpriteAtlas.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>

#include <SDL.h>

#include "platform/render/AtlasPacker.h"
#include "platform/render/BakedFile.h"
#include "platform/render/UiIcons.h"

namespace rc {

void SpriteAtlas::Add(std::string id, Image image, glm::vec4 border) {
    // A repeated id keeps its place in the queue and only swaps the picture and border.
    for (auto& p : pending_) {
        if (p.id == id) {
            p.image = std::move(image);
            p.border = border;
            return;
        }
    }
    pending_.push_back({std::move(id), std::move(image), border});
}

// Builds from the queue alone, so sprites of an earlier Build are dropped unless they are added
// again.
bool SpriteAtlas::Build(int width, int maxSize) {
    // Tallest first keeps the shelves tight.
    std::vector<size_t> order(pending_.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Equal heights keep their order of adding, so the same input is handed to the packer in the
    // same order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return pending_[a].image.Height() > pending_[b].image.Height();
    });
    constexpr int kPad = 4;  // keeps neighbours apart under filtering and mipmaps
    AtlasPacker packer(width, maxSize, kPad);
    std::vector<glm::ivec2> spots(pending_.size());
    for (size_t i : order) {
        spots[i] = packer.Place(pending_[i].image.Width(), pending_[i].image.Height());
        // No member has changed yet, so on failure the queue stays and a larger maxSize can be
        // tried.
        if (spots[i].x < 0) return false;
    }
    // Doubles from 64 until the shelves fit: 300 used rows give a height of 512.
    int height = 64;
    while (height < packer.UsedHeight()) height *= 2;
    atlas_ = Image(width, height);
    sprites_.clear();
    index_.clear();
    // Goes through the queue in its own order, not the packing order, so Sprites() lists them as
    // added.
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
    // The pointer leads into sprites_, so a later successful Build or LoadBaked invalidates it.
    return it == index_.end() ? nullptr : &sprites_[it->second];
}

Image SpriteAtlas::Extract(const Sprite& s) const {
    Image out(s.size.x, s.size.y);
    // Undoes the division made in Build; rounding absorbs float error that truncation could turn
    // into a shift of one pixel.
    const int x0 = int(std::lround(s.uvMin.x * atlas_.Width()));
    const int y0 = int(std::lround(s.uvMin.y * atlas_.Height()));
    for (int y = 0; y < s.size.y; ++y)
        for (int x = 0; x < s.size.x; ++x) out.Set(x, y, atlas_.At(x0 + x, y0 + y));
    return out;
}

bool SpriteAtlas::SaveBaked(const std::string& path, uint64_t fingerprint) const {
    if (atlas_.Empty()) return false;
    BakedFile file("SPRT", fingerprint);
    // LoadBaked reads these fields in exactly this order, so both must change together.
    file.Put(atlas_.Width());
    file.Put(atlas_.Height());
    file.PutArray(std::span<const uint8_t>(atlas_.Bytes()));
    file.Put(static_cast<uint64_t>(sprites_.size()));
    for (const Sprite& sp : sprites_) {
        file.PutString(sp.id);
        file.Put(sp.uvMin);
        file.Put(sp.uvMax);
        file.Put(sp.size);
        file.Put(sp.border);
    }
    return bool(file.Save(path));
}

bool SpriteAtlas::LoadBaked(const std::string& path, uint64_t fingerprint) {
    Result<BakedFile> read = BakedFile::Read(path);
    // A file baked from other icons or in another layout is refused here, before its contents are
    // read.
    if (!read || !read->Holds("SPRT", fingerprint)) return false;
    BakedFile& file = *read;
    int width = 0, height = 0;
    uint64_t count = 0;
    Image image;
    // The size is checked before the image is allocated, so a damaged header cannot demand huge
    // amounts of memory.
    if (!file.Get(width) || !file.Get(height) || width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return false;
    image = Image(width, height);
    std::vector<uint8_t> bytes;
    // The pixel data must fill the image exactly, because the vector replaces its storage
    // directly.
    if (!file.GetArray(bytes, size_t(8192) * 8192 * 4) || bytes.size() != image.Bytes().size() ||
        !file.Get(count) || count > 4096)
        return false;
    image.Bytes() = std::move(bytes);
    std::vector<Sprite> sprites(static_cast<size_t>(count));
    for (Sprite& sp : sprites)
        if (!file.GetString(sp.id, 256) || !file.Get(sp.uvMin) || !file.Get(sp.uvMax) || !file.Get(sp.size) ||
            !file.Get(sp.border))
            return false;
    if (!file.AtEnd()) return false;
    // Everything was read into locals up to here, so each earlier return leaves this atlas as it
    // was.
    atlas_ = std::move(image);
    sprites_ = std::move(sprites);
    index_.clear();
    // The index is not stored in the file; it is rebuilt from the sprite order.
    for (size_t i = 0; i < sprites_.size(); ++i) index_[sprites_[i].id] = i;
    pending_.clear();
    return true;
}

uint64_t SpriteAtlas::UiFingerprint() {
    // The size of what a sprite writes, not of the struct: its string differs between a 64-bit
    // host that bakes and the 32-bit browser build that reads.
    const int written =
        int(sizeof(Sprite::uvMin) + sizeof(Sprite::uvMax) + sizeof(Sprite::size) + sizeof(Sprite::border));
    const int layout[] = {UiIcons::kIconSize, written, 1};
    uint64_t h = BakedFile::Hash(std::span(reinterpret_cast<const uint8_t*>(layout), sizeof(layout)));
    const uint8_t separator[] = {0};
    for (std::string_view id : UiIcons::Ids()) {
        h = BakedFile::Hash(std::span(reinterpret_cast<const uint8_t*>(id.data()), id.size()), h);
        // Marks where an id ends; without it "ab", "c" and "a", "bc" would hash alike. Each hash
        // feeds the next, so the order of the ids counts as well.
        h = BakedFile::Hash(separator, h);
    }
    return h;
}

std::shared_ptr<const SpriteAtlas> SpriteAtlas::SharedUi() {
    static std::mutex mutex;
    static std::shared_ptr<const SpriteAtlas> shared;
    // Held through loading and drawing, so threads arriving during the first call wait and then
    // get the same atlas.
    std::lock_guard lock(mutex);
    if (!shared) {
        auto atlas = std::make_shared<SpriteAtlas>();
        std::vector<std::string> dirs;
        // SDL may return null here, leaving just the working directory to search. The path ends in
        // a separator and belongs to the caller, hence the SDL_free.
        if (char* base = SDL_GetBasePath()) {
            dirs.push_back(std::string(base) + "assets/atlases");
            dirs.push_back(std::string(base) + "../assets/atlases");
            SDL_free(base);
        }
        dirs.push_back("assets/atlases");
        const uint64_t print = UiFingerprint();
        bool baked = false;
        // The first file that loads ends the search. A failed one leaves the atlas empty, so the
        // same object can serve the next attempt.
        for (const std::string& dir : dirs)
            if ((baked = atlas->LoadBaked(dir + "/" + kBakedUiName, print))) break;
        if (!baked) {
            UiIcons::AddTo(*atlas);
            atlas->Build();
        }
        shared = atlas;
    }
    return shared;
}

}  // namespace rc
