/*
 * Checks the spatial hash against a brute-force answer. Boxes are stored under their list index,
 * and each query's reported ids are compared with those that a pairwise overlap test picks, for
 * three cell sizes.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/rope/SpatialHash.h"

namespace rc::test {
namespace {

struct Box {
    glm::vec3 lo, hi;
};

// Bounds are inclusive, so boxes that merely touch count, and a box with lo equal to hi can still
// be found.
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
    const std::vector<Box> queries = {
        {{0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}},
        {{1.1f, 1.1f, 1.1f}, {5, 5, 5}},
        {{1e30f, 1e30f, 1e30f}, {1e30f, 1e30f, 1e30f}},
        {{-2e30f, -1, -1}, {-0.5e30f, 1, 1}},
        {{-3.4e38f, -3.4e38f, -3.4e38f}, {3.4e38f, 3.4e38f, 3.4e38f}},
        {{5e8f, 5e8f, 5e8f}, {5e8f + 1, 5e8f + 1, 5e8f + 1}},
    };
    // At 1e-6 a box of side 0.5 spans about 500000 cells per axis, while at 1e6 the small boxes
    // are tiny within a cell.
    for (float cell : {0.25f, 1e-6f, 1e6f}) {
        SpatialHash hash;
        hash.Begin(cell);
        for (size_t i = 0; i < kStored.size(); ++i)
            hash.Add(static_cast<int>(i), kStored[i].lo, kStored[i].hi);
        hash.End();
        for (size_t q = 0; q < queries.size(); ++q) {
            // A multiset keeps repeats, so a box reported twice fails the comparison.
            std::multiset<int> found;
            hash.Query(queries[q].lo, queries[q].hi, [&](int id) { found.insert(id); });
            std::multiset<int> expected;
            for (size_t i = 0; i < kStored.size(); ++i)
                if (Overlap(kStored[i], queries[q])) expected.insert(static_cast<int>(i));
            EXPECT_EQ(found, expected) << "query " << q << " with cells of " << cell;
        }
    }
}

}  // namespace
}  // namespace rc::test
