#include "platform/rope/ExtrudedRenderer.h"

#include "platform/render/MeshRenderer.h"
#include "platform/rope/LineActor.h"
#include "platform/rope/RopeSectionAsset.h"
#include "platform/rope/RopeSolver.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(ExtrudedRenderer, "ExtrudedRenderer") {
    t.Field("Section", &ExtrudedRenderer::Section)
        .Field("ThicknessScale", &ExtrudedRenderer::ThicknessScale)
        .Field("TextureScale", &ExtrudedRenderer::TextureScale);
}

void ExtrudedRenderer::Awake() {
    if (!GetComponent<MeshRenderer>()) GameObject().AddComponent<MeshRenderer>();
}

void ExtrudedRenderer::LateUpdate() {
    Rebuild();
}

void ExtrudedRenderer::Rebuild() {
    static const std::shared_ptr<const RopeSection> kCircle =
        std::make_shared<RopeSection>(RopeSection::Circle(8));
    mesh_.SetSection(Section ? Section : kCircle);
    mesh_.SetThicknessScale(ThicknessScale);
    mesh_.SetTextureScale(TextureScale);
    const LineActor* actor = GetComponent<LineActor>();
    const RopeSolver* solver = actor ? actor->GetSolver() : nullptr;
    if (solver)
        mesh_.Build(solver->World(), actor->Id());
    else
        mesh_.Clear();
    MeshRenderer* renderer = GetComponent<MeshRenderer>();
    if (!renderer) return;
    // Hand over in the object's local space (the renderer draws with the object's transform).
    MeshData& data = renderer->EditMeshData();
    const glm::mat4 toLocal = GetTransform().WorldToLocal();
    const glm::mat3 normalToLocal = glm::transpose(glm::inverse(glm::mat3(toLocal)));
    data.positions.resize(mesh_.Positions().size());
    data.normals.resize(mesh_.Normals().size());
    for (size_t i = 0; i < mesh_.Positions().size(); ++i) {
        data.positions[i] = glm::vec3(toLocal * glm::vec4(mesh_.Positions()[i], 1.0f));
        data.normals[i] = glm::normalize(normalToLocal * mesh_.Normals()[i]);
    }
    data.uvs.assign(mesh_.Uvs().begin(), mesh_.Uvs().end());
    data.indices.assign(mesh_.Indices().begin(), mesh_.Indices().end());
    renderer->MeshDataChanged();
}

}  // namespace rc
