#pragma once

namespace rc {

/// Linear mapping of a value from one range to another. Neither function clamps: a value
/// outside the source range maps outside the target range, and reversed ranges map in reverse.
class UtilsMath {
public:
    /// toStart + (toEnd - toStart) * (value - fromStart) / (fromEnd - fromStart), the product and
    /// quotient in single precision and the fraction truncated toward zero. An empty source range
    /// (fromStart == fromEnd) maps every value to toStart; results beyond the int range are
    /// clamped to it.
    static int RangeMapInt(int fromStart, int fromEnd, int toStart, int toEnd, int value);
    /// toMin + (from - fromMin) / (fromMax - fromMin) * (toMax - toMin). An empty source range
    /// maps every value to toMin.
    static float RangeMapFloat(float from, float fromMin, float fromMax, float toMin, float toMax);
};

}  // namespace rc
