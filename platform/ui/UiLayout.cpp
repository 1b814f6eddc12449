/*
 * Flattens a scene's screen-space canvases into one list of nodes, ordered back to front, for
 * drawing and pointer tests. Build picks and sorts the canvases, BuildCanvas sets the scale and
 * size of each, and LayOut walks the tree, handing children their parent's rectangle, transform,
 * alpha and rotation. Nodes hold plain pointers, so a list must not outlive the objects it names.
 */
#include "platform/ui/UiLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"

namespace rc {

namespace {

// Gives the twist about z alone; any tilt about x or y is dropped.
float ZAngle(const glm::quat& q) {
    return 2.0f * std::atan2(q.z, q.w);
}

void LayOut(SceneObject& o, Canvas& canvas, const ScreenRect& parentRect, glm::vec2 pa, glm::vec2 pb,
            float alpha, bool blocks, float rotation, bool isRoot, std::vector<UiNode>& out) {
    UiNode n;
    n.object = &o;
    n.canvas = &canvas;
    // The root stands for the whole canvas area, so its own rect transform, scale and rotation are
    // ignored.
    const RectTransform* rt = isRoot ? nullptr : o.GetComponent<RectTransform>();
    // Without a rect transform an element fills its parent.
    n.layout = rt ? rt->RectIn(parentRect) : parentRect;
    n.pivot = rt ? rt->Pivot : glm::vec2(0.5f);
    // Scale around the pivot: screen = pa * (P + s * (p - P)) + pb.
    const glm::vec3 ls = o.GetTransform().LocalScale();
    const glm::vec2 s = isRoot ? glm::vec2(1.0f) : glm::vec2(ls.x, ls.y);
    const glm::vec2 pivotAt = RectTransform::PivotPoint(n.layout, n.pivot);
    n.a = pa * s;
    // With pa = 2, s = 0.5, the pivot at 100 and pb = 0, a is 1 and b is 100: the pivot maps to
    // 200, just where pa alone would put it.
    n.b = pa * (pivotAt - s * pivotAt) + pb;
    const glm::vec2 lo = n.a * glm::vec2(n.layout.x, n.layout.y) + n.b;
    const glm::vec2 hi = n.a * glm::vec2(n.layout.x + n.layout.width, n.layout.y + n.layout.height) + n.b;
    // A negative scale swaps the corners, so min and abs keep the size non-negative. Rotation is
    // not applied here, only carried in the node.
    n.rect = {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::abs(hi.x - lo.x), std::abs(hi.y - lo.y)};
    n.alpha = alpha;
    n.blocksRaycasts = blocks;
    if (const CanvasGroup* g = o.GetComponent<CanvasGroup>(); g && g->IsActiveAndEnabled()) {
        n.alpha *= std::clamp(g->Alpha, 0.0f, 1.0f);
        // Once a group above lets the pointer through, a group further down cannot block it again.
        n.blocksRaycasts = n.blocksRaycasts && g->BlocksRaycasts;
    }
    n.rotation = rotation + (isRoot ? 0.0f : ZAngle(o.GetTransform().LocalRotation()));
    out.push_back(n);
    const UiNode self = n;  // out may reallocate below
    for (SceneObject* c : o.Children())
        if (c->ActiveSelf() && !c->IsDestroyed())
            LayOut(*c, canvas, self.layout, self.a, self.b, self.alpha, self.blocksRaycasts, self.rotation,
                   false, out);
}

// Laying out the canvas above already walks into a nested one, so starting there as well would
// list its elements twice.
bool HasCanvasAbove(const SceneObject& o) {
    for (const SceneObject* p = o.Parent(); p; p = p->Parent())
        if (p->GetComponent<Canvas>()) return true;
    return false;
}

}  // namespace

void UiLayout::BuildCanvas(Canvas& canvas, glm::vec2 screen, std::vector<UiNode>& out) {
    const float scale = canvas.ComputeScale(screen);
    const glm::vec2 size = scale > 0.0f ? screen / scale : screen;
    canvas.SetLayout(scale, size);
    LayOut(canvas.GameObject(), canvas, {0.0f, 0.0f, size.x, size.y}, glm::vec2(scale), glm::vec2(0.0f), 1.0f,
           true, 0.0f, true, out);
}

std::vector<UiNode> UiLayout::Build(const Scene& scene, glm::vec2 screen) {
    std::vector<Canvas*> canvases;
    for (Canvas* c : scene.Lists().Of<Canvas>())
        if (!c->IsDestroyed() && c->IsActiveAndEnabled() && c->RenderMode == CanvasRenderMode::ScreenSpace &&
            !HasCanvasAbove(c->GameObject()))
            canvases.push_back(c);
    // Equal sort orders keep the order of the tree.
    ComponentLists::SortByHierarchy(canvases);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* x, const Canvas* y) { return x->SortOrder < y->SortOrder; });
    std::vector<UiNode> out;
    for (Canvas* c : canvases) BuildCanvas(*c, screen, out);
    return out;
}

bool UiLayout::Contains(const ScreenRect& r, glm::vec2 p) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

int UiLayout::Raycast(const std::vector<UiNode>& nodes, glm::vec2 screen) {
    for (size_t i = nodes.size(); i-- > 0;) {
        const UiNode& n = nodes[i];
        // Alpha is not tested, so a fully faded image still takes the pointer unless its group
        // stops blocking.
        if (!n.blocksRaycasts || !Contains(n.rect, screen)) continue;
        const UiImage* img = n.object->GetComponent<UiImage>();
        if (img && img->RaycastTarget && img->IsActiveAndEnabled()) return static_cast<int>(i);
    }
    return -1;
}

glm::vec2 UiLayout::ScreenToLocal(const UiNode& node, glm::vec2 screen) {
    // An axis scaled to zero cannot be inverted; dividing by 1 instead keeps the result finite.
    const glm::vec2 a(node.a.x != 0.0f ? node.a.x : 1.0f, node.a.y != 0.0f ? node.a.y : 1.0f);
    const glm::vec2 p = (screen - node.b) / a;
    return p - RectTransform::PivotPoint(node.layout, node.pivot);
}

}  // namespace rc
