/*
 * Checks the spatial hash first against a plain pairwise overlap test, then with scanning against
 * binning. Boxes go in between Begin, which takes the cell size, and End, which may take the
 * number of queries to come; after that Query hands ids to a callback. The first test compares
 * which ids come back, the second their order as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "platform/rope/SpatialHash.h"

namespace rc::test {
namespace {

struct Box {
    glm::vec3 lo, hi;
};

// Touching faces count as overlap, since the comparisons are all <=. The formula relies on lo <=
// hi on each axis, which holds for the boxes of the first test.
bool Overlap(const Box& a, const Box& b) {
    return a.lo.x <= b.hi.x && a.lo.y <= b.hi.y && a.lo.z <= b.hi.z && b.lo.x <= a.hi.x && b.lo.y <= a.hi.y &&
           b.lo.z <= a.hi.z;
}

// Small boxes near the origin mixed with boxes no real scene has: huge, far off, at the float limit.
const std::vector<Box> kStored = {
    {{0, 0, 0}, {0.5f, 0.5f, 0.5f}},
    {{1, 1, 1}, {1.2f, 1.2f, 1.2f}},
    {{-0.3f, 0.2f, 0}, {0.1f, 0.4f, 0.1f}},
    {{0, 0, 0}, {1e9f, 1e9f, 1e9f}},
    {{1e30f, 1e30f, 1e30f}, {1.0001e30f, 1.0001e30f, 1.0001e30f}},
    {{-3.4e38f, -3.4e38f, -3.4e38f}, {3.4e38f, 3.4e38f, 3.4e38f}},
    {{-1e30f, 0, 0}, {-1e30f, 0, 0}},
};

TEST(SpatialHash, FindsExactlyTheOverlappingBoxesForAnyFiniteCoordinates) {
    // The first query meets stored boxes 0, 3 and 5; box 2 ends at x = 0.1, short of 0.2. The last
    // query shrinks to a point, because floats near 5e8 lie 32 apart and the added 1 rounds away.
    const std::vector<Box> queries = {
        {{0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}},
        {{1.1f, 1.1f, 1.1f}, {5, 5, 5}},
        {{1e30f, 1e30f, 1e30f}, {1e30f, 1e30f, 1e30f}},
        {{-2e30f, -1, -1}, {-0.5e30f, 1, 1}},
        {{-3.4e38f, -3.4e38f, -3.4e38f}, {3.4e38f, 3.4e38f, 3.4e38f}},
        {{5e8f, 5e8f, 5e8f}, {5e8f + 1, 5e8f + 1, 5e8f + 1}},
    };
    // Binned, and scanned for the few queries that follow.
    for (int declared : {-1, static_cast<int>(queries.size())})
        for (float cell : {0.25f, 1e-6f, 1e6f}) {
            SpatialHash hash;
            hash.Begin(cell);
            for (size_t i = 0; i < kStored.size(); ++i)
                hash.Add(static_cast<int>(i), kStored[i].lo, kStored[i].hi);
            hash.End(declared);
            for (size_t q = 0; q < queries.size(); ++q) {
                // A multiset ignores order but keeps repeats, so a box reported once for each cell
                // it spans would fail.
                std::multiset<int> found;
                hash.Query(queries[q].lo, queries[q].hi, [&](int id) { found.insert(id); });
                std::multiset<int> expected;
                for (size_t i = 0; i < kStored.size(); ++i)
                    if (Overlap(kStored[i], queries[q])) expected.insert(static_cast<int>(i));
                EXPECT_EQ(found, expected)
                    << "query " << q << " with cells of " << cell << ", scanned " << (declared >= 0);
            }
        }
}

// Contacts are resolved in the order the hash reports them, so scanning must not change it.
TEST(SpatialHash, ScannedQueriesReportHitsInTheOrderOfTheGrid) {
    // The fixed seed repeats the same sequence in each run. Unsigned overflow wraps, and seed >> 8
    // leaves 24 bits, which a float holds exactly, so next() stays in [0, 1).
    uint32_t seed = 12345u;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    auto box = [&](float spread, float size) {
        // With a spread of 4, lo falls in [-2, 2) on each axis.
        const glm::vec3 lo(spread * (next() - 0.5f), spread * (next() - 0.5f), spread * (next() - 0.5f));
        return Box{lo, lo + size * glm::vec3(next(), next(), next())};
    };
    std::vector<Box> stored;
    for (int i = 0; i < 150; ++i) stored.push_back(box(4.0f, 0.8f));
    stored.push_back({{-50, -50, -50}, {50, 50, 50}});  // too big for the grid
    stored.push_back({{1, 1, 1}, {0, 0, 0}});           // empty
    stored.push_back({{30, 30, 30}, {31, 31, 31}});     // far off, then a NaN next to it
    stored.push_back({{std::nanf(""), 0, 0}, {0.5f, 0.5f, 0.5f}});
    std::vector<Box> queries;
    for (int i = 0; i < 30; ++i) queries.push_back(box(4.0f, 1.5f));
    queries.push_back({{-40, -40, -40}, {40, 40, 40}});  // covers too many cells to walk
    ASSERT_LE(queries.size(), static_cast<size_t>(SpatialHash::MaxScanQueries));
    for (float cell : {0.3f, 1.0f}) {
        SpatialHash binned, scanned;
        // Both hashes get the same ids in the same order; the argument to End is their one
        // difference.
        for (SpatialHash* hash : {&binned, &scanned}) {
            hash->Begin(cell);
            for (size_t i = 0; i < stored.size(); ++i)
                hash->Add(static_cast<int>(i), stored[i].lo, stored[i].hi);
        }
        binned.End();
        scanned.End(static_cast<int>(queries.size()));
        for (size_t q = 0; q < queries.size(); ++q) {
            // Vectors, not sets: a changed order must fail too.
            std::vector<int> fromGrid, fromScan;
            binned.Query(queries[q].lo, queries[q].hi, [&](int id) { fromGrid.push_back(id); });
            scanned.Query(queries[q].lo, queries[q].hi, [&](int id) { fromScan.push_back(id); });
            EXPECT_EQ(fromScan, fromGrid) << "query " << q << " with cells of " << cell;
        }
    }
}

}  // namespace
}  // namespace rc::test
