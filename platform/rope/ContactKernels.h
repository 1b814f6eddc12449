#pragma once
#include <cstdint>

#include <glm/glm.hpp>

namespace rc::contactkernels {

/// Outcodes of count particles against a box (centre, rotation into its frame, half extents):
/// bit 2a is set when a particle lies beyond the box's +a face by more than its radius, bit
/// 2a + 1 beyond the -a face. A segment whose two ends share a set bit lies wholly outside one
/// face and cannot touch the box. The reach carries room for the rounding of the matrix
/// against the quaternion the exact test uses, so a set bit is never wrong.
void BoxOutcodes(const glm::vec4* x, const float* radius, int count, const glm::vec3& centre,
                 const glm::mat3& toLocal, const glm::vec3& halfExtents, uint32_t* codes);

/// The first o in [from, end) whose segment may reach the box: codes[o + da] & codes[o + db] is
/// zero (da, db in {0, 1}: a segment's two ends, or one end twice); end when there is none.
int FirstOpen(const uint32_t* codes, int from, int end, int da, int db);

}  // namespace rc::contactkernels
