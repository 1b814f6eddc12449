#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/render/Material.h"
#include "platform/render/MeshData.h"
#include "platform/render/RenderTypes.h"
#include "platform/scene/Reflect.h"

namespace rc {

class RenderSystem;

class Renderer;

/// Draws a mesh with a material at its object's transform. The mesh is a named renderer mesh ("sphere",
/// "cup", ...) or the renderer's own dynamic mesh data (the rope tube). The material is a shared asset;
/// GetMaterial() makes this renderer's own copy on first access, and from then on that copy is drawn.
class MeshRenderer : public Component {
    RC_COMPONENT(MeshRenderer)
public:
    std::string Mesh = "sphere";                     ///< named mesh; ignored while dynamic mesh data is set
    std::shared_ptr<const Material> SharedMaterial;  ///< data name "Material"
    bool CastShadows = true;
    bool ReceiveShadows = true;

    /// The shared material (may be null: drawn as plain white lit).
    const std::shared_ptr<const Material>& GetSharedMaterial() const { return SharedMaterial; }
    /// Use another shared material; drops this renderer's own copy.
    void SetSharedMaterial(std::shared_ptr<const Material> material);
    /// This renderer's own material, copied from the shared one on first access.
    Material& GetMaterial();
    /// Replace this renderer's own material.
    void SetMaterial(const Material& material);
    /// True once this renderer has its own material.
    bool HasOwnMaterial() const { return own_.has_value(); }
    /// The material drawn: the own copy, else the shared one, else the default.
    const Material& DrawnMaterial() const;

    /// Draw these vertices instead of the named mesh (copied; uploaded at the next render).
    void SetMeshData(const MeshData& data);
    /// The dynamic mesh data to fill in place; call MeshDataChanged() after editing.
    MeshData& EditMeshData();
    /// Mark the dynamic mesh data changed.
    void MeshDataChanged() { dirty_ = true; }
    /// Go back to the named mesh.
    void ClearMeshData();
    /// True while dynamic mesh data is set.
    bool HasMeshData() const { return data_ != nullptr; }
    /// The vertices drawn, in the object's local space: the dynamic data, else the built-in mesh
    /// of that name; nullptr when there is neither.
    const MeshData* DrawnMeshData() const;

    /// The renderer mesh to draw (uploading dynamic data when it changed); empty when there is none.
    MeshHandle ResolveMesh(Renderer& renderer);

    void OnDestroy() override;
    void OnEnable() override;
    void OnDisable() override;
    ~MeshRenderer() override;

private:
    void ReleaseDynamic();
    void LeaveRendering();

    RenderSystem* drawnBy_ = nullptr;  // the render system this is listed in while enabled

    std::optional<Material> own_;
    std::unique_ptr<MeshData> data_;
    MeshHandle dynamic_;
    uint64_t dynamicSerial_ = 0;  // renderer holding dynamic_
    bool dirty_ = false;
    MeshHandle named_;
    uint64_t namedSerial_ = 0;
    std::string namedFor_;
};

}  // namespace rc
