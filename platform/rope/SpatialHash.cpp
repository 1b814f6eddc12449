#include "platform/rope/SpatialHash.h"

#include <algorithm>
#include <cmath>

namespace rc {

void SpatialHash::Begin(float cellSize) {
    inv_ = 1.0f / std::max(cellSize, 1e-4f);
    boxLo_.clear();
    boxHi_.clear();
    pending_.clear();
    large_.clear();
}

namespace {
// Cell coordinates are kept within the 21 bits a key holds per axis, so far-off points share
// the border cells (the exact box test sorts them out) and no conversion overflows.
constexpr float kCellLimit = float(1 << 20) - 1.0f;

int CellCoord(float v) {
    if (!(v == v)) return 0;  // NaN
    return static_cast<int>(std::clamp(std::floor(v), -kCellLimit, kCellLimit));
}
}  // namespace

glm::ivec3 SpatialHash::Cell(const glm::vec3& p) const {
    return glm::ivec3(CellCoord(p.x * inv_), CellCoord(p.y * inv_), CellCoord(p.z * inv_));
}

int64_t SpatialHash::Cells(const glm::ivec3& a, const glm::ivec3& b) {
    auto span = [](int lo, int hi) { return hi < lo ? int64_t(0) : int64_t(hi) - int64_t(lo) + 1; };
    return span(a.x, b.x) * span(a.y, b.y) * span(a.z, b.z);
}

uint64_t SpatialHash::Key(int x, int y, int z) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x) & 0x1FFFFFu) << 42) |
           (static_cast<uint64_t>(static_cast<uint32_t>(y) & 0x1FFFFFu) << 21) |
           (static_cast<uint64_t>(static_cast<uint32_t>(z) & 0x1FFFFFu));
}

int SpatialHash::CellsCovered(const glm::vec3& lo, const glm::vec3& hi) const {
    return static_cast<int>(std::min<int64_t>(Cells(Cell(lo), Cell(hi)), 1 << 30));
}

void SpatialHash::Add(int id, const glm::vec3& lo, const glm::vec3& hi) {
    // Ids are dense (0..n-1) and added in order.
    boxLo_.push_back(lo);
    boxHi_.push_back(hi);
    const glm::ivec3 a = Cell(lo), b = Cell(hi);
    if (Cells(a, b) > MaxBoxCells) {
        large_.push_back(id);
        return;
    }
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
