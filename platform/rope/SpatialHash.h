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
/// When only a few queries will follow a rebuild, binning costs more than it saves: the boxes
/// are then scanned instead, and the hits are reported in the order the grid would give.
class SpatialHash {
public:
    /// Start a rebuild with the given cell size.
    void Begin(float cellSize);
    /// Add a box with a caller's id (ids are dense, 0..n-1, added in order).
    void Add(int id, const glm::vec3& lo, const glm::vec3& hi);
    /// Finish the rebuild. `queries` is how many queries will follow before the next Begin when
    /// the caller knows it (negative: unknown); few enough are answered by scanning the boxes,
    /// otherwise every box is binned.
    void End(int queries = -1);
    /// Number of grid cells a box covers (to choose between a query and a full scan).
    int CellsCovered(const glm::vec3& lo, const glm::vec3& hi) const;
    /// Call fn(id) once for every stored box overlapping the query box.
    template <class Fn>
    void Query(const glm::vec3& lo, const glm::vec3& hi, Fn&& fn);
    /// Number of boxes stored.
    int Count() const { return static_cast<int>(boxLo_.size()); }

    /// Cells one stored or query box may cover before it is handled without the grid.
    static constexpr int64_t MaxBoxCells = 512;
    /// Most queries a rebuild is scanned for instead of binned: binning a box costs about as
    /// much as testing it against this many queries.
    static constexpr int MaxScanQueries = 48;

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
        // floor(clamp(v)) is clamp(floor(v)) as the limits are whole; within them truncation
        // is exact and one below it for negative fractions.
        const float c = std::clamp(v, -kCellLimit, kCellLimit);
        const int i = static_cast<int>(c);
        return static_cast<float>(i) > c ? i - 1 : i;
    }
    glm::ivec3 Cell(const glm::vec3& p) const {
        return glm::ivec3(CellCoord(p.x * inv_), CellCoord(p.y * inv_), CellCoord(p.z * inv_));
    }
    static int64_t Cells(const glm::ivec3& a, const glm::ivec3& b);
    static uint64_t Key(int x, int y, int z);
    static uint32_t Hash(uint64_t key) { return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 40); }
    uint32_t Bucket(uint64_t key) const { return Hash(key) & mask_; }
    // Where the grid would report a box to a query with cells [a, b]: large boxes first, then
    // by the first cell of the query that holds the box (x, then y, then z), then by id. ~0
    // when the grid would never meet the box there.
    uint64_t GridRank(int id, const glm::ivec3& a, const glm::ivec3& b) const;
    template <class Fn>
    void Scan(const glm::vec3& lo, const glm::vec3& hi, Fn&& fn);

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
    bool scan_ = false;
    // Scanned boxes in blocks of consecutive ids (callers add neighbours in turn, so a block is
    // compact): a query that misses a block's bounds skips its boxes. A block with a NaN
    // coordinate has bounds that cover everything.
    static constexpr int kBlock = 8;
    std::vector<glm::vec3> blockLo_, blockHi_;
    struct Hit {
        uint64_t rank;
        int id;
    };
    std::vector<Hit> hits_;  // of the query being scanned
};

template <class Fn>
void SpatialHash::Scan(const glm::vec3& lo, const glm::vec3& hi, Fn&& fn) {
    const int count = Count();
    const glm::vec3* const boxLo = boxLo_.data();
    const glm::vec3* const boxHi = boxHi_.data();
    auto overlaps = [&](int id) {
        const glm::vec3& l = boxLo[id];
        const glm::vec3& h = boxHi[id];
        return !(l.x > hi.x || l.y > hi.y || l.z > hi.z || h.x < lo.x || h.y < lo.y || h.z < lo.z);
    };
    const glm::ivec3 a = Cell(lo), b = Cell(hi);
    if (Cells(a, b) > MaxBoxCells) {
        for (int id = 0; id < count; ++id)
            if (overlaps(id)) fn(id);
        return;
    }
    hits_.clear();
    const int blocks = static_cast<int>(blockLo_.size());
    for (int block = 0; block < blocks; ++block) {
        const glm::vec3& l = blockLo_[block];
        const glm::vec3& h = blockHi_[block];
        if (l.x > hi.x || l.y > hi.y || l.z > hi.z || h.x < lo.x || h.y < lo.y || h.z < lo.z) continue;
        const int end = std::min(count, (block + 1) * kBlock);
        for (int id = block * kBlock; id < end; ++id) {
            if (!overlaps(id)) continue;
            const uint64_t rank = GridRank(id, a, b);
            if (rank == ~uint64_t(0)) continue;
            // Ids arrive in order, so sorting by rank alone keeps ties by id (few hits: insertion).
            size_t at = hits_.size();
            hits_.push_back({rank, id});
            for (; at > 0 && hits_[at - 1].rank > rank; --at) hits_[at] = hits_[at - 1];
            hits_[at] = {rank, id};
        }
    }
    for (const Hit& hit : hits_) fn(hit.id);
}

template <class Fn>
void SpatialHash::Query(const glm::vec3& lo, const glm::vec3& hi, Fn&& fn) {
    if (boxLo_.empty()) return;
    if (scan_) {
        Scan(lo, hi, fn);
        return;
    }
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
