#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace rc {

/// A uniform hashed grid of boxes, rebuilt once per step and queried with boxes. Storage is kept
/// between rebuilds, so steady-state use allocates nothing. Any coordinates are safe: cells are
/// clamped to a finite grid, and a box that covers many cells is kept apart (stored boxes) or
/// answered by a scan (queries), so no box costs more than a bounded number of cells.
class SpatialHash {
public:
    /// Start a rebuild with the given cell size.
    void Begin(float cellSize);
    /// Add a box with a caller's id.
    void Add(int id, const glm::vec3& lo, const glm::vec3& hi);
    /// Finish the rebuild (bins every added box).
    void End();
    /// Number of grid cells a box covers (to choose between a query and a full scan).
    int CellsCovered(const glm::vec3& lo, const glm::vec3& hi) const;
    /// Call fn(id) once for every stored box overlapping the query box.
    template <class Fn>
    void Query(const glm::vec3& lo, const glm::vec3& hi, Fn&& fn);
    /// Number of boxes stored.
    int Count() const { return static_cast<int>(boxLo_.size()); }

    /// Cells one stored or query box may cover before it is handled without the grid.
    static constexpr int64_t MaxBoxCells = 512;

private:
    struct Entry {
        uint64_t key;
        int id;
        uint32_t hash;  // the key's hash before masking, kept so End need not hash again
    };
    // Cell coordinates are kept within the 21 bits a key holds per axis, so far-off points share
    // the border cells (the exact box test sorts them out) and no conversion overflows.
    static constexpr float kCellLimit = float(1 << 20) - 1.0f;
    static int CellCoord(float v) {
        if (!(v == v)) return 0;  // NaN
        return static_cast<int>(std::clamp(std::floor(v), -kCellLimit, kCellLimit));
    }
    glm::ivec3 Cell(const glm::vec3& p) const {
        return glm::ivec3(CellCoord(p.x * inv_), CellCoord(p.y * inv_), CellCoord(p.z * inv_));
    }
    static int64_t Cells(const glm::ivec3& a, const glm::ivec3& b);
    static uint64_t Key(int x, int y, int z);
    static uint32_t Hash(uint64_t key) { return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 40); }
    uint32_t Bucket(uint64_t key) const { return Hash(key) & mask_; }

    float inv_ = 1.0f;
    uint32_t mask_ = 0;
    std::vector<glm::vec3> boxLo_, boxHi_;
    std::vector<Entry> pending_;
    size_t pendingCount_ = 0;
    std::vector<int> large_;  // stored boxes too big for the grid, checked by every query
    std::vector<uint32_t> start_;
    std::vector<Entry> entries_;
    std::vector<uint32_t> stamp_;
    uint32_t query_ = 0;
};

template <class Fn>
void SpatialHash::Query(const glm::vec3& lo, const glm::vec3& hi, Fn&& fn) {
    if (boxLo_.empty()) return;
    if (++query_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0u);
        query_ = 1;
    }
    auto visit = [&](int id) {
        if (stamp_[id] == query_) return;
        stamp_[id] = query_;
        const glm::vec3& l = boxLo_[id];
        const glm::vec3& h = boxHi_[id];
        if (l.x > hi.x || l.y > hi.y || l.z > hi.z || h.x < lo.x || h.y < lo.y || h.z < lo.z) return;
        fn(id);
    };
    const glm::ivec3 a = Cell(lo), b = Cell(hi);
    if (Cells(a, b) > MaxBoxCells) {
        for (int id = 0; id < Count(); ++id) visit(id);
        return;
    }
    for (int id : large_) visit(id);
    for (int x = a.x; x <= b.x; ++x)
        for (int y = a.y; y <= b.y; ++y)
            for (int z = a.z; z <= b.z; ++z) {
                const uint64_t key = Key(x, y, z);
                const uint32_t bucket = Bucket(key);
                for (uint32_t e = start_[bucket]; e < start_[bucket + 1]; ++e)
                    if (entries_[e].key == key) visit(entries_[e].id);
            }
}

}  // namespace rc
