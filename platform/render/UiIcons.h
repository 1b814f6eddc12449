#pragma once
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Image.h"
#include "platform/render/SpriteAtlas.h"

namespace rc {

/// The game's UI sprites, drawn in code from signed-distance shapes: white shapes on transparency, tinted by
/// the image colour when drawn. Ids:
///   ui/white, ui/circle, ui/ring, ui/glow, ui/rounded, ui/rounded_outline, ui/shadow (nine-slice),
///   ui/retry, ui/gear, ui/bulb, ui/music, ui/music_off, ui/speaker, ui/speaker_off, ui/vibrate,
///   ui/vibrate_off, ui/close, ui/next, ui/check, ui/hand (white with a dark outline), ui/star, ui/confetti,
///   ui/pointer (the hint's pointing hand, white with a dark outline, its fingertip at kPointerTip).
class UiIcons {
public:
    static constexpr int kIconSize = 128;
    /// Where the pointer's fingertip touches, in icon units ([-1, 1], y up).
    static constexpr glm::vec2 kPointerTip{-0.25f, 0.85f};

    /// Ids of every generated sprite.
    static const std::vector<std::string_view>& Ids();
    /// Draw one sprite by id; empty image for an unknown id.
    static Image Generate(std::string_view id);
    /// Add every sprite to an atlas (with nine-slice borders where they apply).
    static void AddTo(SpriteAtlas& atlas);
};

}  // namespace rc
