#pragma once
#include <vector>

namespace rc {

/// A curve of keyframes with tangents, evaluated by cubic Hermite interpolation between keys
/// and clamped to the first and last value outside them.
class AnimationCurve {
public:
    struct Key {
        float time = 0.0f;
        float value = 0.0f;
        float inTangent = 0.0f;
        float outTangent = 0.0f;
    };
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Key> keys);
    /// A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    /// A constant curve.
    static AnimationCurve Constant(float value);

    /// The curve's value at a time (0 for a curve without keys).
    float Evaluate(float time) const;
    const std::vector<Key>& Keys() const { return keys_; }

private:
    std::vector<Key> keys_;
};

}  // namespace rc
