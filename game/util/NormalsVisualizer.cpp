/*
 * Finds the mesh renderer in Start and, on each physics step while debug lines are enabled,
 * submits one line per vertex normal.
 */
#include "game/util/NormalsVisualizer.h"

#include "platform/render/DebugLines.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(NormalsVisualizer, "NormalsVisualizer") {
    t.Field("CurMeshHolder", &NormalsVisualizer::CurMeshHolder);
}

void NormalsVisualizer::Start() {
    CurMeshHolder = GetComponent<MeshRenderer>();
}

void NormalsVisualizer::FixedUpdate() {
    DebugLines* lines = GetScene().System<DebugLines>();
    const MeshRenderer* holder = CurMeshHolder.Get();
    if (!lines || !lines->Enabled() || !holder) return;
    // Fetched on each step rather than kept, so the lines follow whatever mesh the renderer
    // reports at that moment.
    const MeshData* mesh = holder->DrawnMeshData();
    if (!mesh) return;
    // The shorter list sets the count, so a mesh with fewer normals than positions is not read
    // past its end.
    const size_t n = std::min(mesh->positions.size(), mesh->normals.size());
    for (size_t i = 0; i < n; ++i)
        lines->Line(mesh->positions[i], mesh->positions[i] + mesh->normals[i], kColor);
}

}  // namespace rc
