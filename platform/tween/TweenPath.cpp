#include "platform/tween/TweenPath.h"

#include "platform/scene/SceneObject.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(TweenPath, "TweenPath") {
    t.Inherit<TweenComponent>()
        .Field("Waypoints", &TweenPath::Waypoints)
        .Field("PathType", &TweenPath::Shape)
        .Field("Closed", &TweenPath::Closed);
}

Tween TweenPath::Describe(SceneObject& target) const {
    Tween t;
    t.kind = TweenKind::Path;
    t.property = TweenProperty::LocalPosition;
    t.pathType = Shape;
    t.points = Waypoints;
    // The start is where the target stands when the path is made, so a closed path returns there.
    t.from = target.GetTransform().LocalPosition();
    t.fromSet = true;
    if (Closed) t.points.push_back(t.from);
    return t;
}

}  // namespace rc
