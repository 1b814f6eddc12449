#pragma once
#include <cstdint>

namespace rc {

// A collision filter word packs two 16-bit sets: the high half is the categories it collides
// with (its mask), the low half the categories it belongs to. The rope solver stores one per
// particle and per collider; Bullet colliders derive theirs from their layer.

/// Filter word from the categories it belongs to and the categories it collides with.
constexpr uint32_t MakeFilter(uint32_t categories, uint32_t mask) {
    return ((mask & 0xFFFFu) << 16) | (categories & 0xFFFFu);
}
/// Categories a filter word belongs to (low 16 bits).
constexpr uint32_t FilterCategories(uint32_t word) {
    return word & 0xFFFFu;
}
/// Categories a filter word collides with (high 16 bits).
constexpr uint32_t FilterMask(uint32_t word) {
    return word >> 16;
}

/// The one pair test: each side's mask must hold one of the other side's categories.
/// Used with 16-bit halves by the rope solver and with 32-bit layer sets by Bullet.
constexpr bool CategoriesCollide(uint32_t categoriesA, uint32_t maskA, uint32_t categoriesB, uint32_t maskB) {
    return (maskA & categoriesB) != 0 && (maskB & categoriesA) != 0;
}

/// True when two filter words collide: (a.mask & b.categories) && (b.mask & a.categories).
constexpr bool FiltersCollide(uint32_t a, uint32_t b) {
    return CategoriesCollide(FilterCategories(a), FilterMask(a), FilterCategories(b), FilterMask(b));
}

/// Filter word equivalent to a layer whose collision row is layerMask (bit j = collides with
/// layer j). Exact for layers 0..15; layers 16..31 have no 16-bit category and give a word that
/// collides with nothing.
constexpr uint32_t LayerFilterWord(int layer, uint32_t layerMask) {
    if (layer < 0 || layer > 15) return 0;
    return MakeFilter(1u << layer, layerMask & 0xFFFFu);
}

}  // namespace rc
