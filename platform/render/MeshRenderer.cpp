/*
 * Decides what a scene object is drawn with. Mesh data of its own wins over the named mesh, and an
 * own material wins over the shared one. ResolveMesh turns the mesh choice into a handle and
 * caches it with the renderer's serial, so a replaced renderer causes a new upload or lookup.
 * Edits to the data only raise a flag, and the upload waits for ResolveMesh. Enabling enlists the
 * object with the render system and disabling takes it off again.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/render/BuiltinMeshes.h"
#include "platform/render/MaterialAsset.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(MeshRenderer, "MeshRenderer") {
    t.Field("Mesh", &MeshRenderer::Mesh)
        .Field("Material", &MeshRenderer::SharedMaterial)
        .Field("CastShadows", &MeshRenderer::CastShadows)
        .Field("ReceiveShadows", &MeshRenderer::ReceiveShadows);
}

namespace {
const Material& DefaultMaterial() {
    static const Material m("default", ShaderKind::Lit, glm::vec4(1.0f));
    return m;
}
}  // namespace

void MeshRenderer::SetSharedMaterial(std::shared_ptr<const Material> material) {
    SharedMaterial = std::move(material);
    own_.reset();
}

// The copy is cut loose from the shared asset: assigning the SharedMaterial field afterwards
// changes nothing drawn until SetSharedMaterial drops the copy.
Material& MeshRenderer::GetMaterial() {
    if (!own_) own_ = SharedMaterial ? *SharedMaterial : DefaultMaterial();
    return *own_;
}

void MeshRenderer::SetMaterial(const Material& material) {
    own_ = material;
}

const Material& MeshRenderer::DrawnMaterial() const {
    if (own_) return *own_;
    return SharedMaterial ? *SharedMaterial : DefaultMaterial();
}

void MeshRenderer::SetMeshData(const MeshData& data) {
    EditMeshData() = data;
    dirty_ = true;
}

// The flag is raised before the caller writes, so a reference kept past the next ResolveMesh needs
// MeshDataChanged after further edits.
MeshData& MeshRenderer::EditMeshData() {
    if (!data_) data_ = std::make_unique<MeshData>();
    dirty_ = true;
    return *data_;
}

const MeshData* MeshRenderer::DrawnMeshData() const {
    return data_ ? data_.get() : BuiltinMeshes::Find(Mesh);
}

void MeshRenderer::ClearMeshData() {
    data_.reset();
    dirty_ = false;
    ReleaseDynamic();
}

MeshHandle MeshRenderer::ResolveMesh(Renderer& renderer) {
    if (data_) {
        if (dynamicSerial_ != renderer.Serial()) {  // first upload, or the renderer was replaced
            dynamic_ = renderer.CreateMesh(*data_, MeshUsage::Dynamic);
            dynamicSerial_ = renderer.Serial();
            dirty_ = false;
        } else if (dirty_) {
            renderer.UpdateMesh(dynamic_, *data_);
            dirty_ = false;
        }
        return dynamic_;
    }
    // The name is compared as well because Mesh is a public field that can change without a call.
    if (namedSerial_ != renderer.Serial() || namedFor_ != Mesh) {
        named_ = renderer.FindMesh(Mesh);
        namedSerial_ = renderer.Serial();
        namedFor_ = Mesh;
    }
    return named_;
}

void MeshRenderer::ReleaseDynamic() {
    // Free the GPU mesh only while the renderer that holds it is still the one frames use.
    const RenderSystem* rendering = GetScene().System<RenderSystem>();
    if (dynamic_ && rendering && rendering->GetRenderer().Serial() == dynamicSerial_)
        rendering->GetRenderer().DestroyMesh(dynamic_);
    // Resetting handle and serial together makes data set later create a new mesh instead of
    // updating the released one.
    dynamic_ = {};
    dynamicSerial_ = 0;
}

void MeshRenderer::OnDestroy() {
    ReleaseDynamic();
}

MeshRenderer::~MeshRenderer() {
    LeaveRendering();
}

void MeshRenderer::OnEnable() {
    RenderSystem::Enlist(*this, drawnBy_);
}

void MeshRenderer::OnDisable() {
    LeaveRendering();
}

void MeshRenderer::LeaveRendering() {
    RenderSystem::Delist(*this, drawnBy_);
}

}  // namespace rc
