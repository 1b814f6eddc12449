#include "platform/rope/SpatialHash.h"

#include <algorithm>
#include <cmath>

namespace rc {

void SpatialHash::Begin(float cellSize) {
    inv_ = 1.0f / std::max(cellSize, 1e-4f);
    boxLo_.clear();
    boxHi_.clear();
    pending_.clear();
}

glm::ivec3 SpatialHash::Cell(const glm::vec3& p) const {
    return glm::ivec3(static_cast<int>(std::floor(p.x * inv_)), static_cast<int>(std::floor(p.y * inv_)),
                      static_cast<int>(std::floor(p.z * inv_)));
}

uint64_t SpatialHash::Key(int x, int y, int z) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x) & 0x1FFFFFu) << 42) |
           (static_cast<uint64_t>(static_cast<uint32_t>(y) & 0x1FFFFFu) << 21) |
           (static_cast<uint64_t>(static_cast<uint32_t>(z) & 0x1FFFFFu));
}

int SpatialHash::CellsCovered(const glm::vec3& lo, const glm::vec3& hi) const {
    const glm::ivec3 a = Cell(lo), b = Cell(hi);
    const int64_t n = int64_t(b.x - a.x + 1) * int64_t(b.y - a.y + 1) * int64_t(b.z - a.z + 1);
    return static_cast<int>(std::min<int64_t>(n, 1 << 30));
}

void SpatialHash::Add(int id, const glm::vec3& lo, const glm::vec3& hi) {
    // Ids are dense (0..n-1) and added in order.
    boxLo_.push_back(lo);
    boxHi_.push_back(hi);
    const glm::ivec3 a = Cell(lo), b = Cell(hi);
    for (int x = a.x; x <= b.x; ++x)
        for (int y = a.y; y <= b.y; ++y)
            for (int z = a.z; z <= b.z; ++z) pending_.push_back({Key(x, y, z), id});
}

void SpatialHash::End() {
    uint32_t size = 16;
    while (size < pending_.size() * 2) size <<= 1;
    mask_ = size - 1;
    start_.assign(size + 1, 0u);
    for (const Entry& e : pending_) ++start_[Bucket(e.key) + 1];
    for (uint32_t i = 0; i < size; ++i) start_[i + 1] += start_[i];
    entries_.resize(pending_.size());
    // Counting sort into buckets; start_ is shifted back afterwards.
    for (const Entry& e : pending_) entries_[start_[Bucket(e.key)]++] = e;
    for (uint32_t i = size; i > 0; --i) start_[i] = start_[i - 1];
    start_[0] = 0;
    if (stamp_.size() < boxLo_.size()) stamp_.resize(boxLo_.size(), 0u);
}

}  // namespace rc
