/*
 * Builds the index that box queries read. Begin sets the cell size and empties the stored boxes,
 * Add appends bounds, and End prepares them either as block bounds for scanning or as a hash table
 * of cells, so queries need End to have run. In the table, entries_ is grouped by bucket and
 * start_ gives the index where each bucket begins. GridRank lets a scan report its hits in the
 * table's order.
 */
#include "platform/rope/SpatialHash.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rc {

void SpatialHash::Begin(float cellSize) {
    // The lower bound keeps a zero or negative cell size from giving an infinite or negative
    // scale.
    inv_ = 1.0f / std::max(cellSize, 1e-4f);
    boxLo_.clear();
    boxHi_.clear();
    pendingCount_ = 0;
    large_.clear();
    scan_ = false;
}

int64_t SpatialHash::Cells(const glm::ivec3& a, const glm::ivec3& b) {
    // Clamped cells make a span at most 2^21 - 1, so the product stays below 2^63. An inverted
    // axis counts 0 and makes the product 0.
    auto span = [](int lo, int hi) { return hi < lo ? int64_t(0) : int64_t(hi) - int64_t(lo) + 1; };
    return span(a.x, b.x) * span(a.y, b.y) * span(a.z, b.z);
}

uint64_t SpatialHash::Key(int x, int y, int z) {
    // Negative coordinates keep their low 21 bits, so -1 becomes 0x1FFFFF, and no two clamped
    // cells share a key.
    return (static_cast<uint64_t>(static_cast<uint32_t>(x) & 0x1FFFFFu) << 42) |
           (static_cast<uint64_t>(static_cast<uint32_t>(y) & 0x1FFFFFu) << 21) |
           (static_cast<uint64_t>(static_cast<uint32_t>(z) & 0x1FFFFFu));
}

int SpatialHash::CellsCovered(const glm::vec3& lo, const glm::vec3& hi) const {
    return static_cast<int>(std::min<int64_t>(Cells(Cell(lo), Cell(hi)), 1 << 30));
}

void SpatialHash::Add(int, const glm::vec3& lo, const glm::vec3& hi) {
    // Binned (or not) in End, once it is known how the boxes will be queried.
    boxLo_.push_back(lo);
    boxHi_.push_back(hi);
}

uint64_t SpatialHash::GridRank(int id, const glm::ivec3& a, const glm::ivec3& b) const {
    const glm::ivec3 l = Cell(boxLo_[id]), h = Cell(boxHi_[id]);
    // Rank 0 sorts large boxes first, since ranks of binned boxes have bit 63 set.
    if (Cells(l, h) > MaxBoxCells) return 0;
    // On one axis, query cells 2..5 and box cells 4..9 first meet at 4.
    const glm::ivec3 first = glm::max(a, l), last = glm::min(b, h);
    if (first.x > last.x || first.y > last.y || first.z > last.z) return ~uint64_t(0);
    // Cell coordinates lie within +-(2^20 - 1): offset, each fits 21 bits and stays below
    // 2^21 - 1, so no rank is ~0.
    auto bits = [](int c) { return static_cast<uint64_t>(c + ((1 << 20) - 1)); };
    return (uint64_t(1) << 63) | (bits(first.x) << 42) | (bits(first.y) << 21) | bits(first.z);
}

void SpatialHash::End(int queries) {
    scan_ = queries >= 0 && queries <= MaxScanQueries;
    if (scan_) {
        const int count = Count();
        const int blocks = (count + kBlock - 1) / kBlock;
        blockLo_.resize(static_cast<size_t>(blocks));
        blockHi_.resize(static_cast<size_t>(blocks));
        for (int block = 0; block < blocks; ++block) {
            glm::vec3 lo = boxLo_[block * kBlock], hi = boxHi_[block * kBlock];
            bool nan = false;
            for (int id = block * kBlock; id < std::min(count, (block + 1) * kBlock); ++id) {
                const glm::vec3 &l = boxLo_[id], &h = boxHi_[id];
                nan = nan || glm::any(glm::isnan(l)) || glm::any(glm::isnan(h));
                lo = glm::min(lo, l);
                hi = glm::max(hi, h);
            }
            // A NaN comparison never rejects a box, but min and max may drop the NaN, so infinite
            // bounds keep the block from being skipped.
            if (nan) {
                lo = glm::vec3(-std::numeric_limits<float>::infinity());
                hi = glm::vec3(std::numeric_limits<float>::infinity());
            }
            blockLo_[block] = lo;
            blockHi_[block] = hi;
        }
        return;
    }
    // Written by index into storage that only grows; entries from pendingCount_ on are stale.
    const int count = Count();
    for (int id = 0; id < count; ++id) {
        const glm::ivec3 a = Cell(boxLo_[id]), b = Cell(boxHi_[id]);
        const int64_t cells = Cells(a, b);
        if (cells > MaxBoxCells) {
            large_.push_back(id);
            continue;
        }
        size_t n = pendingCount_;
        pendingCount_ += static_cast<size_t>(cells);
        if (pending_.size() < pendingCount_) pending_.resize(std::max(pendingCount_, 2 * pending_.size()));
        Entry* const out = pending_.data();
        for (int x = a.x; x <= b.x; ++x)
            for (int y = a.y; y <= b.y; ++y)
                for (int z = a.z; z <= b.z; ++z) {
                    const uint64_t key = Key(x, y, z);
                    out[n++] = {key, id, Hash(key)};
                }
    }
    // At least two buckets per entry: 20 entries give 64. A power of two lets mask_ replace a
    // modulo.
    uint32_t size = 16;
    while (size < pendingCount_ * 2) size <<= 1;
    mask_ = size - 1;
    start_.assign(size + 1, 0u);
    const Entry* const pending = pending_.data();
    // Counting one slot up makes the running sum give starts: counts 2, 0, 3 become 0, 2, 2, 5.
    for (size_t i = 0; i < pendingCount_; ++i) ++start_[(pending[i].hash & mask_) + 1];
    for (uint32_t i = 0; i < size; ++i) start_[i + 1] += start_[i];
    entries_.resize(pendingCount_);
    // Counting sort into buckets; start_ is shifted back afterwards.
    for (size_t i = 0; i < pendingCount_; ++i) entries_[start_[pending[i].hash & mask_]++] = pending[i];
    // Placing moved each start to its bucket's end, which is where the next bucket starts.
    for (uint32_t i = size; i > 0; --i) start_[i] = start_[i - 1];
    start_[0] = 0;
    // New stamps are 0, which never equals query_ during a query.
    if (stamp_.size() < boxLo_.size()) stamp_.resize(boxLo_.size(), 0u);
}

}  // namespace rc
