#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace rc {

/// A uniform hashed grid of boxes, rebuilt once per step and queried with boxes. Storage is kept
/// between rebuilds, so steady-state use allocates nothing.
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
    template <class Fn> void Query(const glm::vec3& lo, const glm::vec3& hi, Fn&& fn);
    /// Number of boxes stored.
    int Count() const { return static_cast<int>(boxLo_.size()); }

private:
    struct Entry {
        uint64_t key;
        int id;
    };
    glm::ivec3 Cell(const glm::vec3& p) const;
    static uint64_t Key(int x, int y, int z);
    uint32_t Bucket(uint64_t key) const { return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & mask_; }

    float inv_ = 1.0f;
    uint32_t mask_ = 0;
    std::vector<glm::vec3> boxLo_, boxHi_;
    std::vector<Entry> pending_;
    std::vector<uint32_t> start_;
    std::vector<Entry> entries_;
    std::vector<uint32_t> stamp_;
    uint32_t query_ = 0;
};

template <class Fn> void SpatialHash::Query(const glm::vec3& lo, const glm::vec3& hi, Fn&& fn) {
    if (entries_.empty()) return;
    if (++query_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0u);
        query_ = 1;
    }
    const glm::ivec3 a = Cell(lo), b = Cell(hi);
    for (int x = a.x; x <= b.x; ++x)
        for (int y = a.y; y <= b.y; ++y)
            for (int z = a.z; z <= b.z; ++z) {
                const uint64_t key = Key(x, y, z);
                const uint32_t bucket = Bucket(key);
                for (uint32_t e = start_[bucket]; e < start_[bucket + 1]; ++e) {
                    const Entry& en = entries_[e];
                    if (en.key != key || stamp_[en.id] == query_) continue;
                    stamp_[en.id] = query_;
                    const glm::vec3& l = boxLo_[en.id];
                    const glm::vec3& h = boxHi_[en.id];
                    if (l.x > hi.x || l.y > hi.y || l.z > hi.z || h.x < lo.x || h.y < lo.y || h.z < lo.z) continue;
                    fn(en.id);
                }
            }
}

}  // namespace rc
