/*
 * Keeps one 32-bit row per layer, where bit j of row i says whether layers i and j collide. Each
 * change writes both rows, so the matrix stays symmetric and a lookup reads just one; out-of-range
 * layers are ignored or give an empty answer.
 */
#include "platform/physics/CollisionLayers.h"

namespace rc {

CollisionLayers::CollisionLayers() {
    CollideAll();
    names_[0] = "Default";
}

void CollisionLayers::SetCollision(int a, int b, bool collide) {
    if (!Valid(a) || !Valid(b)) return;
    if (collide) {
        rows_[a] |= Bit(b);
        rows_[b] |= Bit(a);
    } else {
        rows_[a] &= ~Bit(b);
        rows_[b] &= ~Bit(a);
    }
}

bool CollisionLayers::Collide(int a, int b) const {
    return Valid(a) && Valid(b) && (rows_[a] & Bit(b)) != 0;
}

uint32_t CollisionLayers::Mask(int layer) const {
    return Valid(layer) ? rows_[layer] : 0u;
}

void CollisionLayers::CollideAll() {
    rows_.fill(0xFFFFFFFFu);
}

void CollisionLayers::SetName(int layer, std::string_view name) {
    if (Valid(layer)) names_[layer] = std::string(name);
}

const std::string& CollisionLayers::Name(int layer) const {
    static const std::string kEmpty;
    return Valid(layer) ? names_[layer] : kEmpty;
}

int CollisionLayers::FromName(std::string_view name) const {
    // Unnamed layers hold empty strings, so an empty name would otherwise match the first of them.
    if (name.empty()) return -1;
    for (int i = 0; i < kCount; ++i)
        if (names_[i] == name) return i;
    return -1;
}

}  // namespace rc
