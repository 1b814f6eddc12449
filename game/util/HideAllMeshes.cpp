/*
 * Switches off the mesh renderers found once in Start, so renderers added later keep drawing.
 */
#include "game/util/HideAllMeshes.h"

#include "platform/render/MeshRenderer.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(HideAllMeshes, "HideAllMeshes") {}

void HideAllMeshes::Start() {
    for (MeshRenderer* mr : GameObject().GetComponentsInChildren<MeshRenderer>()) mr->SetEnabled(false);
}

}  // namespace rc
