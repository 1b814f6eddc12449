#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rc {

/// The 32 collision layers: a name for each and a symmetric 32x32 collide yes/no matrix.
/// Every pair collides until the data says otherwise.
class CollisionLayers {
public:
    static constexpr int kCount = 32;

    CollisionLayers();

    /// Set whether layers a and b collide (both directions).
    void SetCollision(int a, int b, bool collide);
    /// True when layers a and b collide.
    bool Collide(int a, int b) const;
    /// Bit j set when `layer` collides with layer j.
    uint32_t Mask(int layer) const;
    /// Make every pair collide again.
    void CollideAll();

    /// Name a layer ("" leaves it unnamed).
    void SetName(int layer, std::string_view name);
    /// Name of a layer ("" when unnamed or out of range).
    const std::string& Name(int layer) const;
    /// Layer index of a name, or -1 when no layer has it.
    int FromName(std::string_view name) const;

    /// True for 0..31.
    static bool Valid(int layer) { return layer >= 0 && layer < kCount; }
    /// The layer's bit in a layer mask.
    static uint32_t Bit(int layer) { return Valid(layer) ? (1u << layer) : 0u; }

private:
    std::array<uint32_t, kCount> rows_;
    std::array<std::string, kCount> names_;
};

}  // namespace rc
