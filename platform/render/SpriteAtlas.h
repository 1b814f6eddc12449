#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Image.h"

namespace rc {

/// A named region of a sprite atlas. uvs have v from the atlas top; border is the nine-slice inset
/// (left, bottom, right, top) in sprite pixels.
struct Sprite {
    std::string id;
    glm::vec2 uvMin{0}, uvMax{1};
    glm::ivec2 size{0};
    glm::vec4 border{0};
};

/// Images packed into one RGBA texture and looked up by id.
class SpriteAtlas {
public:
    /// Queue an image under an id (replaces an earlier one); call Build afterwards.
    void Add(std::string id, Image image, glm::vec4 border = glm::vec4(0));
    /// Pack the queued images into the atlas image; false when they do not fit in maxSize x maxSize.
    bool Build(int width = 1024, int maxSize = 4096);
    /// The sprite with this id, or nullptr.
    const Sprite* Find(std::string_view id) const;
    /// All sprites, in the order added.
    const std::vector<Sprite>& Sprites() const { return sprites_; }
    /// The packed atlas image.
    const Image& AtlasImage() const { return atlas_; }
    /// The packed pixels of one sprite, cut back out of the atlas (for tests and tools).
    Image Extract(const Sprite& sprite) const;

    /// Write the built atlas (sprites and image) to a file for LoadBaked, stamped with a fingerprint of
    /// what it was made from.
    bool SaveBaked(const std::string& path, uint64_t fingerprint) const;
    /// Take a built atlas from a file SaveBaked wrote with this fingerprint; false (the atlas as it
    /// was) when the file is missing, damaged or made from something else.
    bool LoadBaked(const std::string& path, uint64_t fingerprint);
    /// What the UI icon atlas is made from: the icon ids, their size and the layout of the file.
    static uint64_t UiFingerprint();
    /// The baked UI icon atlas the build writes (tools/atlasbake), in an `atlases` folder of the assets.
    static constexpr const char* kBakedUiName = "ui_sprites.atlas";

    /// The process-wide atlas of the generated UI icons: read from the build's baked file when it
    /// fits, else drawn and packed on first use.
    static std::shared_ptr<const SpriteAtlas> SharedUi();

private:
    struct Pending {
        std::string id;
        Image image;
        glm::vec4 border;
    };
    std::vector<Pending> pending_;
    std::vector<Sprite> sprites_;
    std::unordered_map<std::string, size_t> index_;
    Image atlas_;
};

}  // namespace rc
