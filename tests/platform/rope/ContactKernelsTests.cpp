#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/rope/ClosestPoints.h"
#include "platform/rope/ContactKernels.h"

namespace rc::test {
namespace {

// Particles scattered around turned boxes, for every count of particles (SIMD batches and the
// leftovers): a segment whose ends share a bit must never touch the box (the exact test would
// find a contact), and a particle well clear of a face must get that face's bit (or every
// candidate would pay for the exact test).
TEST(ContactKernels, BoxOutcodesNeverHideAContactAndMarkClearParticles) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const glm::vec3 half(0.4f, 0.2f, 1.0f);
    const glm::quat turns[] = {glm::quat(1, 0, 0, 0), glm::angleAxis(0.4f, glm::vec3(0, 0, 1)),
                               glm::normalize(glm::quat(0.7f, 0.2f, -0.5f, 0.3f))};
    const glm::vec3 centres[] = {glm::vec3(0.0f), glm::vec3(30.0f, -12.0f, 5.0f)};
    int hidden = 0, skipped = 0, clear = 0, clearMarked = 0;
    for (const glm::quat& turn : turns) {
        for (const glm::vec3& centre : centres) {
            const glm::mat3 toLocal = glm::mat3_cast(glm::conjugate(turn));
            for (int count : {1, 2, 3, 7, 8, 9, 15, 16, 17, 33}) {
                std::vector<glm::vec4> x(count);
                std::vector<float> radius(count);
                for (int k = 0; k < count; ++k) {
                    // Mostly near the faces, where the bits are decided.
                    const glm::vec3 local =
                        (half + 0.15f) * glm::vec3(unit(rng), unit(rng), unit(rng)) * 1.3f;
                    x[k] = glm::vec4(centre + turn * local, 0.0f);
                    radius[k] = 0.02f + 0.08f * (0.5f + 0.5f * unit(rng));
                }
                std::vector<uint32_t> codes(count, 0xFFu);
                contactkernels::BoxOutcodes(x.data(), radius.data(), count, centre, toLocal, half,
                                            codes.data());
                for (int a = 0; a < count; ++a) {
                    const glm::vec3 la = glm::conjugate(turn) * (glm::vec3(x[a]) - centre);
                    const glm::vec3 beyond = glm::abs(la) - half;
                    const float margin = glm::max(beyond.x, glm::max(beyond.y, beyond.z));
                    if (margin > 2.0f * radius[a]) {
                        ++clear;
                        clearMarked += codes[a] != 0 ? 1 : 0;
                    }
                    for (int b = a; b < count; ++b) {
                        if ((codes[a] & codes[b]) == 0) continue;
                        ++skipped;
                        const glm::vec3 lb = glm::conjugate(turn) * (glm::vec3(x[b]) - centre);
                        const SegmentContact sc = closest::SegmentBoxLocal(la, lb, half);
                        const float r = (1.0f - sc.t) * radius[a] + sc.t * radius[b];
                        if (sc.distance < r) {
                            ++hidden;
                            ADD_FAILURE() << "count " << count << " segment " << a << "-" << b << " distance "
                                          << sc.distance << " radius " << r << " hidden by codes " << codes[a]
                                          << " " << codes[b];
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(hidden, 0);
    EXPECT_GT(skipped, 1000);
    EXPECT_EQ(clearMarked, clear);
    EXPECT_GT(clear, 100);
}

// The scan for the next segment that may reach the box, against a plain search: every start,
// every end-pair choice, runs long and short, with open segments rare, in pairs and at the ends.
TEST(ContactKernels, FirstOpenFindsTheNextSegmentThatMayReachTheBox) {
    std::mt19937 rng(5);
    for (int segments : {1, 5, 16, 17, 40, 77}) {
        std::vector<uint32_t> codes(segments + 1);
        for (uint32_t& c : codes) c = 1u << (rng() % 6);
        for (int k = 0; k <= segments; k += 9 + static_cast<int>(rng() % 9)) codes[k] = 0;
        codes[segments] = 0;
        codes[segments / 2] = codes[segments / 2 + 1] = 4u;
        for (auto [da, db] : {std::pair{0, 1}, std::pair{0, 0}, std::pair{1, 1}})
            for (int from = 0; from <= segments; ++from) {
                int expected = from;
                while (expected < segments && (codes[expected + da] & codes[expected + db]) != 0) ++expected;
                EXPECT_EQ(contactkernels::FirstOpen(codes.data(), from, segments, da, db), expected)
                    << "segments " << segments << " from " << from << " ends " << da << db;
            }
    }
}

}  // namespace
}  // namespace rc::test
