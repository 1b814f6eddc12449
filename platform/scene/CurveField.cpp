/*
 * Converts curves between JSON and AnimationCurve. Parse gathers the keys in file order and notes
 * whether all of them are plain pairs; if so, it derives the tangents from neighbouring points.
 * Dump writes the explicit form, so the tangents need not be derived again when the result is
 * parsed.
 */
#include "platform/scene/CurveField.h"

namespace rc {

FieldTraits<AnimationCurve>::Parsed FieldTraits<AnimationCurve>::Parse(const nlohmann::json& j,
                                                                       ParseContext& ctx) {
    // An empty array passes and gives a curve without keys.
    if (!j.is_array()) ctx.Fail("expected a curve: an array of [time, value] or {t, v, in, out} keys");
    std::vector<AnimationCurve::Key> keys;
    bool linear = true;
    for (size_t i = 0; i < j.size(); ++i) {
        PointerScope s(ctx, i);
        const auto& k = j[i];
        AnimationCurve::Key key;
        if (k.is_array()) {
            if (k.size() != 2) ctx.Fail("expected [time, value]");
            auto v = detail::Vector<2>(k, ctx);
            key.time = v.x;
            key.value = v.y;
        } else if (k.is_object()) {
            // A single object key turns off the derived tangents for the whole curve, so pairs
            // mixed in with it keep the default tangents, as do objects that leave out "in" or
            // "out".
            linear = false;
            for (auto it = k.begin(); it != k.end(); ++it) {
                PointerScope sk(ctx, it.key());
                float f = static_cast<float>(detail::Number(it.value(), ctx));
                if (it.key() == "t")
                    key.time = f;
                else if (it.key() == "v")
                    key.value = f;
                else if (it.key() == "in")
                    key.inTangent = f;
                else if (it.key() == "out")
                    key.outTangent = f;
                else
                    ctx.Fail("unknown field \"" + it.key() + "\" of a curve key (t, v, in, out)");
            }
        } else {
            ctx.Fail("expected [time, value] or {t, v, in, out}");
        }
        keys.push_back(key);
    }
    if (linear) {
        // Tangents of straight segments between the given points.
        for (size_t i = 0; i < keys.size(); ++i) {
            // For [[0, 0], [2, 4], [3, 4]] the middle key gets in = 4 / 2 = 2 and out = 0 / 1 = 0.
            // The outer sides of the first and last keys stay 0, and so does a side whose
            // neighbour has the same time, which avoids a division by zero.
            float in = 0.0f, out = 0.0f;
            if (i > 0 && keys[i].time > keys[i - 1].time)
                in = (keys[i].value - keys[i - 1].value) / (keys[i].time - keys[i - 1].time);
            if (i + 1 < keys.size() && keys[i + 1].time > keys[i].time)
                out = (keys[i + 1].value - keys[i].value) / (keys[i + 1].time - keys[i].time);
            keys[i].inTangent = in;
            keys[i].outTangent = out;
        }
    }
    return AnimationCurve(std::move(keys));
}

nlohmann::json FieldTraits<AnimationCurve>::Dump(const AnimationCurve& m) {
    nlohmann::json a = nlohmann::json::array();
    for (const auto& k : m.Keys())
        a.push_back({{"t", k.time}, {"v", k.value}, {"in", k.inTangent}, {"out", k.outTangent}});
    return a;
}

}  // namespace rc
