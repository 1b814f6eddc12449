#pragma once
#include "platform/core/AnimationCurve.h"
#include "platform/scene/FieldTraits.h"

namespace rc {

/// An animation curve in data: [[time, value], ...] (linear between keys) or
/// [{"t": 0, "v": 1, "in": 0, "out": 0}, ...] with explicit tangents.
template <>
struct FieldTraits<AnimationCurve> {
    using Parsed = AnimationCurve;
    static const char* Name() { return "curve"; }
    static Parsed Parse(const nlohmann::json& j, ParseContext& ctx);
    static void Apply(AnimationCurve& m, const Parsed& v, const InstantiateContext&) { m = v; }
    static nlohmann::json Dump(const AnimationCurve& m);
};

}  // namespace rc
