/*
 * Measures scene objects and templates, switches their colliders, and converts between world,
 * screen and canvas coordinates. Measuring meshes comes down to placing the corners of a local box
 * with a matrix and merging the boxes with Grow. Live objects supply that matrix from their
 * transform, while for templates it is multiplied down the node list. The functions that need a
 * view use the scene's main camera and, without one, change nothing or return zero.
 */
#include "game/util/UtilsScene.h"

#include <cmath>
#include <string>
#include <typeindex>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/physics/Collider.h"
#include "platform/render/BuiltinMeshes.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/UiImage.h"

namespace rc {
namespace {

// Merging a box that is already enclosed changes nothing, so the same box may be passed twice.
void Grow(Aabb& box, const Aabb& other) {
    box.min = glm::min(box.min, other.min);
    box.max = glm::max(box.max, other.max);
}

/// The world box of a local box placed by a matrix (its eight corners enclosed).
Aabb Placed(const glm::vec3& lo, const glm::vec3& hi, const glm::mat4& m) {
    Aabb out;
    // Bits 0, 1 and 2 of i choose the high or low end in x, y and z: 5 is binary 101 and gives
    // hi.x, lo.y, hi.z.
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        const glm::vec3 w(m * glm::vec4(corner, 1.0f));
        // The first corner starts the box, so its default value has no part in the result.
        if (i == 0)
            out = {w, w};
        else
            Grow(out, {w, w});
    }
    return out;
}

/// World bounds of a mesh drawn with a matrix; the point at the matrix origin when it has none.
Aabb MeshBounds(const MeshData* mesh, const glm::mat4& m) {
    if (!mesh || mesh->positions.empty()) return {glm::vec3(m[3]), glm::vec3(m[3])};
    glm::vec3 lo, hi;
    mesh->Bounds(lo, hi);
    return Placed(lo, hi, m);
}

// Encloses the line's points and widens the box on every side by half the larger end width: widths
// 0.2 and 0.4 add 0.2. A line without points gives a zero-size box at its transform.
Aabb LineBounds(const LineRenderer& line) {
    std::vector<glm::vec3> points;
    line.WorldPoints(points);
    const glm::vec3 at = line.GetTransform().Position();
    if (points.empty()) return {at, at};
    Aabb box{points.front(), points.front()};
    for (const glm::vec3& p : points) Grow(box, {p, p});
    const glm::vec3 half(0.5f * std::max(line.StartWidth, line.EndWidth));
    return {box.min - half, box.max + half};
}

/// The renderer bounds of a component, when it is one of the renderers.
bool RendererBounds(const Component& c, Aabb& out) {
    if (auto* mr = dynamic_cast<const MeshRenderer*>(&c)) {
        out = MeshBounds(mr->DrawnMeshData(), mr->GetTransform().LocalToWorld());
        return true;
    }
    if (auto* lr = dynamic_cast<const LineRenderer*>(&c)) {
        out = LineBounds(*lr);
        return true;
    }
    return false;
}

/// The colliders on the object itself, whether it is active or not.
std::vector<Collider*> OwnColliders(const SceneObject& go) {
    std::vector<Collider*> out;
    // Goes through the component list directly, so the object's active state plays no part, and
    // skips colliders already marked destroyed.
    for (const auto& c : go.Components())
        if (auto* col = dynamic_cast<Collider*>(c.get()); col && !col->IsDestroyed()) out.push_back(col);
    return out;
}

// Scales first, then rotates, then moves; the result is relative to the parent node.
glm::mat4 NodeMatrix(const TemplateNode& n) {
    return glm::translate(glm::mat4(1.0f), n.position) * glm::mat4_cast(n.rotation) *
           glm::scale(glm::mat4(1.0f), n.scale);
}

/// The mesh a template's mesh-renderer spec names (the component's default when not given).
const MeshData* SpecMesh(const ComponentSpec& spec) {
    // Read once from a default-constructed component, so the fallback stays in step with the
    // default of MeshRenderer.
    static const std::string kDefaultMesh = MeshRenderer().Mesh;
    const std::string* name = spec.Find<std::string>("Mesh");
    return BuiltinMeshes::Find(name ? *name : kDefaultMesh);
}

bool IsMeshRenderer(const ComponentSpec& spec) {
    // Matches the exact type, so a class derived from MeshRenderer does not count here, unlike
    // with the cast in RendererBounds.
    return spec.type && spec.type->cppType == std::type_index(typeid(MeshRenderer));
}

}  // namespace

// Sets the button's anchors, as fractions of the screen, around a sprite's mesh. The button is
// left as it was when there is no camera or mesh, or when the sprite is not in front of the
// camera.
void UtilsScene::ResizeButtonWithSprite(RectTransform& button, const SceneObject& sprite, float sizeScale,
                                        float padding) {
    const Camera* cam = Camera::Main(sprite.GetScene());
    const MeshRenderer* mr = sprite.GetComponent<MeshRenderer>();
    const MeshData* mesh = mr ? mr->DrawnMeshData() : nullptr;
    if (!cam || !mesh || mesh->positions.empty()) return;
    const glm::vec3 pos = sprite.GetTransform().Position();
    // Depth along the viewing direction, not straight-line distance, because that is what sets the
    // size of the view in perspective.
    const float depth = glm::dot(pos - cam->Position(), cam->GetTransform().Forward());
    if (depth <= 0.0f) return;

    // The screen in world units at the sprite's depth.
    const float aspect = cam->Aspect();
    // Half the visible height: at depth 10 with a 90 degree field of view it is 10, so h is 20
    // and, with aspect 0.5, w is 10.
    const float orthoSize = depth * std::tan(glm::radians(cam->FieldOfView) * 0.5f);
    const float h = 2.0f * orthoSize, w = h * aspect;
    glm::vec3 lo, hi;
    mesh->Bounds(lo, hi);
    // The mesh bounds are local and the sprite's own scale is not applied; sizeScale is the only
    // scaling. A mesh 2 wide at scale 1 with w = 10 gives half.x = 0.1.
    const glm::vec2 half((hi.x - lo.x) * sizeScale * 0.5f / w, (hi.y - lo.y) * sizeScale * 0.5f / h);
    const glm::vec2 at(pos.x / w + 0.5f, pos.y / h + 0.5f);
    // The sprite's position counts as its bottom edge, so the height extends upward only. Padding
    // is a share of the width; times the aspect it becomes the same length vertically: 0.01 of w =
    // 10 and 0.005 of h = 20 are both 0.1.
    button.AnchorMin = {at.x - half.x - padding, at.y - aspect * padding};
    button.AnchorMax = {at.x + half.x + padding, at.y + 2.0f * half.y + aspect * padding};
}

Aabb UtilsScene::CalculateBounds(const SceneObject& target) {
    Aabb bounds;
    bool any = false;
    for (const Component* c : target.GetComponentsInChildren<Component>()) {
        Aabb b;
        if (!RendererBounds(*c, b)) continue;
        // The first renderer's box replaces the default one and later boxes extend it; with no
        // renderer found, the default box is returned.
        if (any)
            Grow(bounds, b);
        else
            bounds = b;
        any = true;
    }
    return bounds;
}

Aabb UtilsScene::CalculateBoundsWithColliders(const SceneObject& target) {
    Aabb bounds;
    // The object's own colliders are added separately so that they count even while it is
    // inactive. One found by both calls is merged twice, without effect.
    EncapsulateColliders(target, bounds, OwnColliders(target));
    EncapsulateColliders(target, bounds, target.GetComponentsInChildren<Collider>());
    return bounds;
}

void UtilsScene::EncapsulateColliders(const SceneObject&, Aabb& bounds,
                                      const std::vector<Collider*>& colliders) {
    for (const Collider* c : colliders) Grow(bounds, c->Bounds());
}

void UtilsScene::SetCollisionDeeply(SceneObject& go, bool enableCollision) {
    // Reaches the object's own colliders even when it is inactive; the second loop covers the
    // hierarchy, and setting a collider twice to the same value is harmless.
    for (Collider* c : OwnColliders(go)) c->SetEnabled(enableCollision);
    for (Collider* c : go.GetComponentsInChildren<Collider>()) c->SetEnabled(enableCollision);
}

// Computes a template's size from its nodes without creating any object. An empty template has
// size zero.
glm::vec3 UtilsScene::GetTemplateSize(const Template& tmpl) {
    if (tmpl.nodes.empty()) return glm::vec3(0.0f);
    std::vector<glm::mat4> world(tmpl.nodes.size());
    std::vector<bool> active(tmpl.nodes.size());
    for (size_t i = 0; i < tmpl.nodes.size(); ++i) {
        const TemplateNode& n = tmpl.nodes[i];
        const bool root = n.parent < 0;
        // Reads the parent's finished matrix, so parents must come before their children in the
        // node list. The active flag is passed down the same way, which excludes everything below
        // an inactive node.
        world[i] = root ? NodeMatrix(n) : world[size_t(n.parent)] * NodeMatrix(n);
        active[i] = n.active && (root || active[size_t(n.parent)]);
    }
    // A mesh renderer on the root settles the size alone: the first one is used, child nodes are
    // ignored, and the root's active flag is not consulted.
    for (const ComponentSpec& spec : tmpl.Root().components) {
        if (!IsMeshRenderer(spec)) continue;
        const Aabb b = MeshBounds(SpecMesh(spec), world[0]);
        return b.max - b.min;
    }
    Aabb bounds;
    for (size_t i = 1; i < tmpl.nodes.size(); ++i) {
        if (!active[i]) continue;
        for (const ComponentSpec& spec : tmpl.nodes[i].components)
            if (IsMeshRenderer(spec)) Grow(bounds, MeshBounds(SpecMesh(spec), world[i]));
    }
    return bounds.max - bounds.min;
}

float UtilsScene::RoundFloat(float value, int digits) {
    const float m = std::pow(10.0f, static_cast<float>(digits));
    // With the default rounding mode, ties go to the even neighbour: 0.125 to 2 digits becomes
    // 12.5, then 12, then 0.12.
    return std::nearbyint(value * m) / m;
}

// Converts a world point to the canvas's local coordinates with z set to 0. Zero is also the
// result when the conversion fails, so a caller cannot tell that from the canvas origin.
glm::vec3 UtilsScene::GetWorldToUISpace(const Canvas& parentCanvas, const glm::vec3& worldPos) {
    const Camera* cam = Camera::Main(parentCanvas.GetScene());
    if (!cam) return glm::vec3(0.0f);
    const glm::vec3 screen = cam->WorldToScreenPoint(worldPos);
    if (parentCanvas.RenderMode == CanvasRenderMode::ScreenSpace) {
        const float scale = parentCanvas.Scale();
        if (scale <= 0.0f) return glm::vec3(0.0f);
        // Measures pixels from the screen centre and divides by the canvas scale: x = 810 on a
        // 1080 wide screen at scale 2 gives 270 / 2 = 135.
        const glm::vec2 local = (glm::vec2(screen) - cam->ScreenSize() * 0.5f) / scale;
        return {local.x, local.y, 0.0f};
    }
    // A world-space canvas: where the ray through the screen point meets the canvas's plane.
    const Camera* eye = parentCanvas.WorldCamera.Get() ? parentCanvas.WorldCamera.Get() : cam;
    // Two points at depths 1 and 2 under the same pixel define the ray.
    const glm::vec3 a = eye->ScreenToWorldPoint({screen.x, screen.y, 1.0f});
    const glm::vec3 b = eye->ScreenToWorldPoint({screen.x, screen.y, 2.0f});
    const Transform& plane = parentCanvas.GetTransform();
    const glm::vec3 n = plane.Forward();
    const float along = glm::dot(b - a, n);
    // The ray runs parallel to the canvas, so there is no single crossing point and the division
    // below would blow up.
    if (std::abs(along) < 1e-9f) return glm::vec3(0.0f);
    // The quotient counts steps of b - a: if the plane is 6 away along n and one step covers 2,
    // the hit lies 3 steps from a.
    const glm::vec3 hit = a + (b - a) * (glm::dot(plane.Position() - a, n) / along);
    const glm::vec3 local = plane.InverseTransformPoint(hit);
    return {local.x, local.y, 0.0f};
}

void UtilsScene::SetTextAlpha(TextLabel* text, float alpha) {
    // A null label is ignored, so an optional one can be passed unchecked.
    if (text) text->SetAlpha(alpha);
}

void UtilsScene::SetImageAlpha(UiImage* image, float alpha) {
    if (image) image->SetAlpha(alpha);
}

}  // namespace rc
