#include "game/util/UtilsMath.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace rc {

int UtilsMath::RangeMapInt(int fromStart, int fromEnd, int toStart, int toEnd, int value) {
    // Differences in 64 bits so that ranges spanning the whole int type do not overflow.
    const int64_t fromSpan = int64_t(fromEnd) - fromStart;
    if (fromSpan == 0) return toStart;
    const float scaled = static_cast<float>(int64_t(toEnd) - toStart) *
                         static_cast<float>(int64_t(value) - fromStart) / static_cast<float>(fromSpan);
    constexpr double kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    // Truncate toward zero, then keep the sum inside the int range.
    const double sum = double(toStart) + std::trunc(double(scaled));
    if (!(sum >= kMin)) return std::numeric_limits<int>::min();
    if (sum > kMax) return std::numeric_limits<int>::max();
    return static_cast<int>(sum);
}

float UtilsMath::RangeMapFloat(float from, float fromMin, float fromMax, float toMin, float toMax) {
    const float span = fromMax - fromMin;
    if (span == 0.0f) return toMin;
    return toMin + (from - fromMin) / span * (toMax - toMin);
}

}  // namespace rc
