/*
 * Writes the layer into the live colliders among the object's own components; colliders on child
 * objects stay unchanged.
 */
#include "game/drawing/ObjectLayer.h"

#include "platform/physics/Collider.h"
#include "platform/scene/SceneObject.h"

namespace rc {

void SetObjectLayer(SceneObject& object, int layer) {
    for (const auto& c : object.Components())
        if (auto* col = dynamic_cast<Collider*>(c.get()); col && !col->IsDestroyed()) col->Layer = layer;
}

}  // namespace rc
