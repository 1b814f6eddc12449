#pragma once

namespace rc {

class SceneObject;

/// Put an object on a physics layer: every collider on the object takes the layer (objects
/// carry no layer of their own).
void SetObjectLayer(SceneObject& object, int layer);

}  // namespace rc
