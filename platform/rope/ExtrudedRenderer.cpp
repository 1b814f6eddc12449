/*
 * Keeps a tube mesh in step with a rope actor by comparing snapshots of everything the mesh
 * depends on. Each LateUpdate reads the present inputs into current_ and compares them with
 * built_, the inputs of the last rebuild. On a difference, Rebuild refreshes built_, extrudes the
 * tube in world space and writes a local-space copy into the MeshRenderer.
 */
#include "platform/rope/ExtrudedRenderer.h"

#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/rope/LineActor.h"
#include "platform/rope/RopeSectionAsset.h"
#include "platform/rope/RopeSolver.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

namespace {

// One shared instance keeps the default section's address constant. Sections are compared by
// pointer, so a new circle per call would look like a change.
const std::shared_ptr<const RopeSection>& Circle() {
    static const std::shared_ptr<const RopeSection> kCircle =
        std::make_shared<RopeSection>(RopeSection::Circle(8));
    return kCircle;
}

}  // namespace

RC_REGISTER(ExtrudedRenderer, "ExtrudedRenderer") {
    t.Field("Section", &ExtrudedRenderer::Section)
        .Field("ThicknessScale", &ExtrudedRenderer::ThicknessScale)
        .Field("TextureScale", &ExtrudedRenderer::TextureScale);
}

void ExtrudedRenderer::Awake() {
    if (!GetComponent<MeshRenderer>()) GameObject().AddComponent<MeshRenderer>();
}

void ExtrudedRenderer::LateUpdate() {
    if (const RenderSystem* rendering = GetScene().System<RenderSystem>();
        rendering && !rendering->GetRenderer().WantsDraws()) {
        // Dropping the snapshot forces a rebuild on the next drawn frame, even if the rope has not
        // moved by then.
        built_.valid = false;
        return;
    }
    if (Changed()) Rebuild();
}

// Clears the arrays before looking for a solver, so an actor without one yields an empty snapshot
// that compares equal from frame to frame. Clearing keeps the vectors' capacity for reuse.
void ExtrudedRenderer::ReadInputs(Built& out) const {
    out.valid = true;
    out.section = Section ? Section.get() : Circle().get();
    out.thicknessScale = ThicknessScale;
    out.textureScale = TextureScale;
    // The vertices handed over are local, so moving the object changes them even while the
    // particles rest.
    out.toLocal = GetTransform().WorldToLocal();
    out.positions.clear();
    out.radii.clear();
    out.arc.clear();
    out.torn.clear();
    const LineActor* actor = GetComponent<LineActor>();
    const RopeSolver* solver = actor ? actor->GetSolver() : nullptr;
    out.solver = solver;
    if (!solver) return;
    const RopeWorld& world = solver->World();
    const std::span<const int> idx = world.GetSolverIndices(actor->Id());
    const std::span<const glm::vec4> pos = world.GetPositions();
    const std::span<const float> rad = world.GetRadii();
    for (size_t k = 0; k < idx.size(); ++k) {
        out.positions.push_back(pos[static_cast<size_t>(idx[k])]);
        out.radii.push_back(rad[static_cast<size_t>(idx[k])]);
        // Flags belong to segments, so n particles give n - 1 of them.
        if (k + 1 < idx.size())
            out.torn.push_back(world.IsSegmentTorn(actor->Id(), static_cast<int>(k)) ? 1 : 0);
    }
    const std::span<const float> arc = world.GetRestArcLengths(actor->Id());
    out.arc.assign(arc.begin(), arc.end());
}

// Floats are compared exactly, so the slightest movement counts. The valid flag is tested first,
// which saves reading the inputs when a rebuild is due anyway.
bool ExtrudedRenderer::Changed() const {
    if (!built_.valid) return true;
    ReadInputs(current_);
    const Built& a = current_;
    const Built& b = built_;
    return a.section != b.section || a.thicknessScale != b.thicknessScale ||
           a.textureScale != b.textureScale || a.toLocal != b.toLocal || a.solver != b.solver ||
           a.positions != b.positions || a.radii != b.radii || a.arc != b.arc || a.torn != b.torn;
}

void ExtrudedRenderer::Rebuild() {
    // Recording the inputs here, rather than in LateUpdate, keeps the comparison right after
    // direct calls to Rebuild too.
    ReadInputs(built_);
    mesh_.SetSection(Section ? Section : Circle());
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
    // Normals need the inverse transpose to stay perpendicular under uneven scale. With an object
    // scale of (2, 1, 1), a surface direction (1, -1, 0) becomes (0.5, -1, 0) and its normal (1,
    // 1, 0) becomes (2, 1, 0), whose dot product is still 0. Lengths change, so each normal is
    // normalised again.
    const glm::mat3 normalToLocal = glm::transpose(glm::inverse(glm::mat3(toLocal)));
    data.positions.resize(mesh_.Positions().size());
    data.normals.resize(mesh_.Normals().size());
    for (size_t i = 0; i < mesh_.Positions().size(); ++i) {
        data.positions[i] = glm::vec3(toLocal * glm::vec4(mesh_.Positions()[i], 1.0f));
        data.normals[i] = glm::normalize(normalToLocal * mesh_.Normals()[i]);
    }
    data.uvs.assign(mesh_.Uvs().begin(), mesh_.Uvs().end());
    data.indices.assign(mesh_.Indices().begin(), mesh_.Indices().end());
    // Comes after all four arrays are filled, so the renderer is told about a complete mesh.
    renderer->MeshDataChanged();
}

}  // namespace rc
