/*
 * Turns the enlisted renderers into draw calls once per frame. Collecting comes first: it sorts
 * live renderers into per-frame lists and merges meshes that look alike into groups, and the lists
 * are then drawn as meshes, particles, lines, trails and finally overlays. Groups are pooled
 * between frames, with a counter marking how many are in use, so their vectors keep their memory.
 * Groups also hold pointers to materials owned elsewhere, which must stay valid until the frame's
 * draws are done.
 */
#include "platform/render/RenderSystem.h"

#include <algorithm>

#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/Scene.h"

namespace rc {

RenderSystem::RenderSystem(Renderer& renderer, glm::vec2 screenSize)
    : renderer_(&renderer), screenSize_(screenSize) {}

Camera* RenderSystem::MainCamera() const {
    return mainCamera_.Get();
}

void RenderSystem::SetMainCamera(Camera* camera) {
    mainCamera_ = camera;
}

int RenderSystem::AddOverlay(Overlay overlay) {
    // The id is stored before it is incremented, so the stored and returned values match: the
    // first overlay gets 1, the next 2. Removed ids are not handed out again.
    overlays_.emplace_back(nextOverlay_, std::move(overlay));
    return nextOverlay_++;
}

void RenderSystem::RemoveOverlay(int id) {
    // An unknown id removes nothing, and the remaining overlays keep their drawing order.
    overlays_.erase(
        std::remove_if(overlays_.begin(), overlays_.end(), [id](const auto& o) { return o.first == id; }),
        overlays_.end());
}

void RenderSystem::AddMesh(MeshRenderer& mr) {
    const MeshHandle mesh = mr.ResolveMesh(*renderer_);
    if (!mesh) return;
    const Material& mat = mr.DrawnMaterial();
    const glm::mat4& model = mr.GetTransform().LocalToWorld();
    // Only opaque meshes merge. Each transparent mesh gets a group of its own, which keeps its
    // place in the order, while an opaque one may join a group opened much earlier. A red and a
    // blue mesh of otherwise equal look end up in one group with colors {red, blue}.
    if (!mat.Transparent()) {
        for (size_t i = 0; i < groupCount_; ++i) {
            Group& g = groups_[i];
            if (g.mesh == mesh && !g.material->Transparent() && g.material->SameLookIgnoringColor(mat)) {
                g.models.push_back(model);
                g.colors.push_back(mat.Color());
                return;
            }
        }
    }
    // Entries past groupCount_ are left over from earlier frames and are reused before the pool
    // grows. Every field is overwritten here, so nothing stale survives.
    if (groupCount_ == groups_.size()) groups_.emplace_back();
    Group& g = groups_[groupCount_++];
    g.mesh = mesh;
    g.material = &mat;
    g.models.assign(1, model);
    g.colors.assign(1, mat.Color());
}

// Particles of every system that looks alike (colour aside) and draws the same way share one instanced call;
// the material's colour moves into the instances. Quads always use the particle shader and spheres a lit one,
// whatever shader the material names (palette materials are made for balls).
void RenderSystem::DrawParticles(Renderer& r) {
    particleGroupCount_ = 0;
    for (ParticleSystem* ps : particleSystems_) {
        const Material& mat = ps->DrawnMaterial();
        ParticleGroup* group = nullptr;
        for (size_t i = 0; i < particleGroupCount_ && !group; ++i) {
            ParticleGroup& g = particleGroups_[i];
            // Matching uses the source material, not the group's own copy, because the copy has
            // been turned white and may have had its shader swapped.
            if (g.mode == ps->RenderMode && g.source->SameLookIgnoringColor(mat)) group = &g;
        }
        if (!group) {
            if (particleGroupCount_ == particleGroups_.size()) particleGroups_.emplace_back();
            group = &particleGroups_[particleGroupCount_++];
            group->mode = ps->RenderMode;
            group->source = &mat;
            group->material = mat;
            group->material.SetColor(glm::vec4(1.0f));
            const bool quads = ps->RenderMode == ParticleRenderMode::Billboard;
            if (quads && mat.Shader() != ShaderKind::Particle)
                group->material.SetShader(ShaderKind::Particle);
            if (!quads && mat.Shader() == ShaderKind::Particle) group->material.SetShader(ShaderKind::Lit);
            // A pooled group still holds the instances of an earlier frame, so both lists must be
            // emptied before the first system appends to them.
            group->models.clear();
            group->colors.clear();
        }
        ps->AppendInstances(group->models, group->colors, mat.Color());
        if (ps->Trails)
            for (size_t i = 0; i < ps->ParticleCount(); ++i) {
                // Particle trails are drawn during grouping, so they reach the renderer before any
                // of the instanced particles. points_ is scratch space shared with the line and
                // trail loops, and its content lasts only until the next polyline.
                ps->TrailPolyline(i, points_);
                if (points_.size() >= 2) r.DrawLine(points_, ps->TrailStyle(i));
            }
    }
    const MeshHandle quad = r.FindMesh("quad"), sphere = r.FindMesh("sphere");
    for (size_t i = 0; i < particleGroupCount_; ++i) {
        const ParticleGroup& g = particleGroups_[i];
        if (!g.models.empty())
            r.DrawInstanced(g.mode == ParticleRenderMode::Billboard ? quad : sphere, g.material, g.models,
                            g.colors);
    }
}

void RenderSystem::Collect(double now) {
    // Destroyed ones stay listed until the end of the frame removes them; they draw no more.
    for (MeshRenderer* mr : meshes_)
        if (!mr->IsDestroyed()) AddMesh(*mr);
    for (LineRenderer* lr : lineRenderers_)
        if (!lr->IsDestroyed()) lines_.push_back(lr);
    for (TrailRenderer* tr : trailRenderers_) {
        if (tr->IsDestroyed()) continue;
        // The trail is aged before it is listed, so the polyline read later in the same frame is
        // up to date.
        tr->Advance(now);
        trails_.push_back(tr);
    }
    for (ParticleSystem* ps : particleRenderers_)
        if (!ps->IsDestroyed() && ps->ParticleCount() > 0) particleSystems_.push_back(ps);
}

void RenderSystem::Render(Scene& scene) {
    Renderer& r = *renderer_;
    const glm::vec2 screen = screenSize_;
    // Starting from defaults means a scene without an enabled main camera is drawn with identity
    // matrices and the default background, not with the last frame's camera.
    frame_ = FrameParams{};
    // The viewport is kept at least one pixel each way, so a screen size of (0, 0) becomes 1 by 1
    // and later divisions by its size stay finite.
    frame_.viewport = {0, 0, std::max(int(screen.x), 1), std::max(int(screen.y), 1)};
    frame_.light = light_;
    Camera* cam = Camera::Main(scene);
    if (cam && cam->IsActiveAndEnabled()) {
        frame_.view = cam->ViewMatrix();
        frame_.projection = cam->ProjectionMatrix();
        frame_.backgroundTop = cam->BackgroundTop;
        frame_.backgroundBottom = cam->BackgroundBottom;
    }
    r.BeginFrame(frame_);

    groupCount_ = 0;
    lines_.clear();
    trails_.clear();
    particleSystems_.clear();
    const double now = scene.GetTime().time;
    // This path still pairs BeginFrame with EndFrame and refreshes the stats, but it skips the
    // overlays.
    if (!r.WantsDraws()) {
        // Nothing is shown: trails still age, so a renderer set later sees them as they would be.
        for (TrailRenderer* tr : trailRenderers_)
            if (!tr->IsDestroyed()) tr->Advance(now);
        r.EndFrame();
        lastStats_ = r.Stats();
        return;
    }
    Collect(now);

    for (size_t i = 0; i < groupCount_; ++i) {
        Group& g = groups_[i];
        if (g.models.size() == 1) {
            r.DrawMesh(g.mesh, *g.material, g.models[0]);
        } else {
            // The colours of a merged group travel per instance, so a white copy is drawn to keep
            // the first mesh's colour from tinting the others. A lone mesh is drawn with its own
            // material and needs no copy.
            Material white = *g.material;
            white.SetColor(glm::vec4(1.0f));
            r.DrawInstanced(g.mesh, white, g.models, g.colors);
        }
    }
    DrawParticles(r);
    for (LineRenderer* lr : lines_) {
        lr->WorldPoints(points_);
        if (points_.size() >= 2) r.DrawLine(points_, lr->Style());
    }
    for (TrailRenderer* tr : trails_) {
        tr->Polyline(points_);
        if (points_.size() >= 2) r.DrawLine(points_, tr->Style());
    }
    // Overlays run in the order they were added, so later ones land on top. An overlay must not
    // add or remove overlays while it runs, because that would change the vector being walked
    // here.
    for (auto& [id, overlay] : overlays_) overlay(r, scene);
    r.EndFrame();
    lastStats_ = r.Stats();
}

}  // namespace rc
