/*
 * Computes a tween's value at a given moment and moves such values in and out of scene objects.
 * ValueAt folds the time since the delay into one loop, then blends two values, samples offset
 * steps or samples a path, depending on the kind. EndValue gives the final value without sampling.
 * Each property travels as a vec3, so Read and Write must agree on which components carry it. The
 * tween itself is not changed here; the caller keeps the clock.
 */
#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/scene/FieldTraits.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/UiImage.h"

namespace rc {

float Tween::TotalDuration() const {
    if (loops < 0) return std::numeric_limits<float>::infinity();
    return duration * static_cast<float>(std::max(loops, 1));
}

glm::vec3 Tween::ValueAt(float activeTime) const {
    // A duration of zero leaves u at 1, the end of a loop.
    float u = 1.0f;
    if (duration > 0.0f) {
        const float loopsDone = std::floor(activeTime / duration);
        const int count = std::max(loops, 1);
        // Past the last loop u would wrap round to 0, so the end value is returned instead.
        if (loops >= 0 && loopsDone >= static_cast<float>(count)) return EndValue();
        u = (activeTime - loopsDone * duration) / duration;
        // With duration 2, time 2.5 falls in loop 1 at u = 0.25, which Yoyo turns into 0.75
        // because the loop is odd.
        if (loopType == LoopType::Yoyo && static_cast<long long>(loopsDone) % 2 == 1) u = 1.0f - u;
    }
    switch (kind) {
        case TweenKind::To:
            // Back and elastic curves can leave the range 0 to 1, and mix then goes beyond the two
            // values.
            return glm::mix(from, to, Easing::Evaluate(ease, u));
        case TweenKind::Punch:
        case TweenKind::Shake:
            // The ease is not applied here; SampleSteps smooths each step itself.
            return from + SampleSteps(points, u);
        case TweenKind::Path: {
            std::vector<glm::vec3> all;
            all.reserve(points.size() + 1);
            all.push_back(from);
            all.insert(all.end(), points.begin(), points.end());
            // SamplePath clamps its input, so an overshooting ease rests on the path's end points.
            return SamplePath(all, pathType, Easing::Evaluate(ease, u));
        }
    }
    return from;
}

glm::vec3 Tween::EndValue() const {
    const int count = std::max(loops, 1);
    // An even number of Yoyo loops finishes where it began: 2 loops go out and back.
    const bool backAtStart = loops >= 0 && loopType == LoopType::Yoyo && count % 2 == 0;
    switch (kind) {
        case TweenKind::To:
            return backAtStart ? from : to;
        case TweenKind::Punch:
        case TweenKind::Shake:
            return from;
        case TweenKind::Path:
            return backAtStart || points.empty() ? from : points.back();
    }
    return from;
}

glm::vec3 Tween::Read(const SceneObject& o, TweenProperty p) {
    const Transform& t = o.GetTransform();
    switch (p) {
        case TweenProperty::LocalPosition:
            return t.LocalPosition();
        case TweenProperty::LocalScale:
            return t.LocalScale();
        case TweenProperty::LocalEuler:
            return QuatToEulerDegrees(t.LocalRotation());
        case TweenProperty::AnchoredPosition:
            if (const auto* rt = o.GetComponent<RectTransform>())
                return glm::vec3(rt->AnchoredPosition, 0.0f);
            return glm::vec3(0.0f);
        case TweenProperty::Alpha:
            if (const auto* g = o.GetComponent<CanvasGroup>()) return glm::vec3(g->Alpha, 0.0f, 0.0f);
            if (const auto* img = o.GetComponent<UiImage>()) return glm::vec3(img->Color.a, 0.0f, 0.0f);
            if (const auto* label = o.GetComponent<TextLabel>()) return glm::vec3(label->Color.a, 0.0f, 0.0f);
            return glm::vec3(0.0f);
    }
    return glm::vec3(0.0f);
}

void Tween::Write(SceneObject& o, TweenProperty p, const glm::vec3& v) {
    Transform& t = o.GetTransform();
    switch (p) {
        case TweenProperty::LocalPosition:
            t.SetLocalPosition(v);
            return;
        case TweenProperty::LocalScale:
            t.SetLocalScale(v);
            return;
        case TweenProperty::LocalEuler:
            t.SetLocalRotation(EulerDegreesToQuat(v));
            return;
        case TweenProperty::AnchoredPosition:
            if (auto* rt = o.GetComponent<RectTransform>()) rt->SetAnchoredPosition(glm::vec2(v));
            return;
        case TweenProperty::Alpha:
            // Same order of components as in Read, so that a value goes back to the component it
            // came from.
            if (auto* g = o.GetComponent<CanvasGroup>())
                g->SetAlpha(v.x);
            else if (auto* img = o.GetComponent<UiImage>())
                img->SetAlpha(v.x);
            else if (auto* label = o.GetComponent<TextLabel>())
                label->SetAlpha(v.x);
            return;
    }
}

glm::vec3 Tween::SampleSteps(const std::vector<glm::vec3>& points, float u) {
    if (points.empty()) return glm::vec3(0.0f);
    if (points.size() == 1) return points.front();
    const size_t segments = points.size() - 1;
    const float x = std::clamp(u, 0.0f, 1.0f) * static_cast<float>(segments);
    // At u = 1 with 4 segments x is 4, and the limit picks segment 3 with f = 1, so k + 1 stays
    // inside the vector.
    const size_t k = std::min(static_cast<size_t>(x), segments - 1);
    const float f = x - static_cast<float>(k);
    const float s = f * f * (3.0f - 2.0f * f);
    return glm::mix(points[k], points[k + 1], s);
}

glm::vec3 Tween::SamplePath(const std::vector<glm::vec3>& pts, PathType type, float u) {
    if (pts.empty()) return glm::vec3(0.0f);
    if (pts.size() == 1) return pts.front();
    // Segments are walked by their chord lengths so the speed is even along the path.
    std::vector<float> cumulative(pts.size(), 0.0f);
    for (size_t i = 1; i < pts.size(); ++i)
        cumulative[i] = cumulative[i - 1] + glm::distance(pts[i - 1], pts[i]);
    const float total = cumulative.back();
    if (total <= 0.0f) return pts.front();
    const float d = std::clamp(u, 0.0f, 1.0f) * total;
    // With chords of 1 and 3, u = 0.5 gives d = 2, which selects k = 1 and f = 1/3. The bound on k
    // keeps k + 1 valid.
    size_t k = 0;
    while (k + 2 < pts.size() && cumulative[k + 1] < d) ++k;
    const float len = cumulative[k + 1] - cumulative[k];
    const float f = len > 0.0f ? (d - cumulative[k]) / len : 0.0f;
    if (type == PathType::Linear) return glm::mix(pts[k], pts[k + 1], f);
    // At either end of the path the end point stands in for the neighbour it lacks. The curve
    // still passes through p1 at f = 0 and p2 at f = 1.
    const glm::vec3 p0 = pts[k > 0 ? k - 1 : k], p1 = pts[k], p2 = pts[k + 1];
    const glm::vec3 p3 = pts[std::min(k + 2, pts.size() - 1)];
    const float f2 = f * f, f3 = f2 * f;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * f + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * f2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * f3);
}

}  // namespace rc
