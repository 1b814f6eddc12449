/*
 * Connects the UI layout to rendering and to the mouse. HandleInput follows each button from press
 * to release, clicks the handler found at both ends, and hides the pointer from the game during a
 * primary press on the UI; EndFrame must run afterwards to put the input back. Draw paints world
 * labels first, then the laid-out nodes in list order. Relayout rebuilds the shared nodes_ for
 * drawing and for each pointer query, so references into the earlier list do not survive it.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/PointerClickHandler.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/UiImage.h"

namespace rc {

namespace {

// The handler interface is not a component type, so a dynamic_cast finds the components that also
// implement it.
std::vector<PointerClickHandler*> HandlersOn(const SceneObject& o) {
    std::vector<PointerClickHandler*> out;
    for (const auto& c : o.Components()) {
        if (c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<PointerClickHandler*>(c.get())) out.push_back(h);
    }
    return out;
}

TextStyle LabelStyle(const TextLabel& label, float size, float alpha) {
    TextStyle s;
    s.size = size;
    s.font = label.Bold ? FontStyle::Bold : FontStyle::Regular;
    s.align = label.Align == TextAlign::Left    ? TextHAlign::Left
              : label.Align == TextAlign::Right ? TextHAlign::Right
                                                : TextHAlign::Center;
    s.valign = TextVAlign::Middle;
    // Scaling only the fourth component fades the text without changing its hue. Outline and
    // shadow take the same factor, so the label fades as a whole.
    s.color = label.Color * glm::vec4(1.0f, 1.0f, 1.0f, alpha);
    if (label.Outline) {
        s.outline = 0.09f;
        s.outlineColor = label.OutlineColor * glm::vec4(1.0f, 1.0f, 1.0f, alpha);
    }
    if (label.Shadow) {
        // The offset follows the text size: size 32 gives 2.24 downwards. The shadow borrows the
        // outline's colour even when Outline is off.
        s.shadowOffset = glm::vec2(0.0f, -0.07f * size);
        s.shadowColor =
            glm::vec4(label.OutlineColor.r, label.OutlineColor.g, label.OutlineColor.b, 0.45f * alpha);
    }
    return s;
}

void DrawImage(Renderer& r, const UiNode& n, const UiImage& img) {
    const float alpha = img.Color.a * n.alpha;
    // Besides skipping invisible images, this keeps the w / h below from dividing by zero.
    if (alpha <= 0.0f || n.rect.width <= 0.0f || n.rect.height <= 0.0f) return;
    ScreenRect rect = n.rect;
    if (img.PreserveAspect)
        if (const Sprite* sp = r.Sprites().Find(img.Sprite); sp && sp->size.x > 0 && sp->size.y > 0) {
            // A 200 by 100 sprite has aspect 2; in a 300 by 300 rectangle it is drawn 300 by 150
            // around the same centre.
            const float aspect = float(sp->size.x) / float(sp->size.y);
            const glm::vec2 c = rect.Center();
            float w = rect.width, h = rect.height;
            if (w / h > aspect)
                w = h * aspect;
            else
                h = w / aspect;
            rect = {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
        }
    SpriteStyle style;
    style.color = glm::vec4(glm::vec3(img.Color), alpha);
    style.sliced = img.Sliced;
    // Converts canvas units to pixels. The smaller axis scale is used for both directions, and abs
    // covers mirrored elements.
    style.borderScale = img.BorderScale * std::min(std::abs(n.a.x), std::abs(n.a.y));
    style.rotation = n.rotation;
    r.DrawSprite(rect, img.Sprite, style);
}

void DrawLabel(Renderer& r, const UiNode& n, const TextLabel& label) {
    if (label.Text.empty() || label.Color.a * n.alpha <= 0.0f) return;
    float size = label.FontSize * std::abs(n.a.y);
    const FontStyle font = label.Bold ? FontStyle::Bold : FontStyle::Regular;
    if (label.ShrinkToFit && n.rect.width > 0.0f) {
        const float w = r.MeasureText(label.Text, size, font).x;
        // Text only ever shrinks: a width of 400 in a 300-pixel rectangle takes size 32 down to
        // 24.
        if (w > n.rect.width) size *= n.rect.width / w;
    }
    const glm::vec2 c = n.rect.Center();
    glm::vec2 at = c;
    if (label.Align == TextAlign::Left) at.x = n.rect.x;
    if (label.Align == TextAlign::Right) at.x = n.rect.x + n.rect.width;
    r.DrawText(label.Text, at, LabelStyle(label, size, n.alpha));
}

void DrawWorldLabel(Renderer& r, const TextLabel& label, const Camera* cam) {
    if (label.Text.empty() || label.Color.a <= 0.0f) return;
    const Transform& t = label.GetTransform();
    // Copying the camera's rotation keeps the text parallel to the view plane instead of aiming it
    // at the camera's position. Without a main camera the object's own rotation is used.
    const glm::quat rot = label.FaceCamera && cam ? cam->GetTransform().Rotation() : t.Rotation();
    const glm::mat4 model =
        glm::scale(glm::translate(glm::mat4(1.0f), t.Position()) * glm::mat4_cast(rot), t.LossyScale());
    r.DrawWorldText(label.Text, model, LabelStyle(label, label.WorldHeight, 1.0f));
}

bool UnderWorldCanvas(const SceneObject& o) {
    // The walk starts at the object itself, and the nearest canvas decides.
    for (const SceneObject* p = &o; p; p = p->Parent())
        if (const Canvas* c = p->GetComponent<Canvas>()) return c->RenderMode == CanvasRenderMode::WorldSpace;
    return false;
}

}  // namespace

UiSystem::UiSystem(Scene& scene, Input& input, RenderSystem& rendering)
    : scene_(scene), input_(input), rendering_(rendering) {}
UiSystem::~UiSystem() = default;

const std::vector<UiNode>& UiSystem::Relayout() {
    nodes_ = UiLayout::Build(scene_, rendering_.ScreenSize());
    return nodes_;
}

SceneObject* UiSystem::HandlerFor(SceneObject* target) const {
    // Clicks bubble up from the target to the nearest object with an active handler.
    for (SceneObject* o = target; o; o = o->Parent()) {
        if (!HandlersOn(*o).empty()) return o;
        // Tested after the handlers, so one on the canvas object itself still counts but nothing
        // above it does.
        if (o->GetComponent<Canvas>()) break;
    }
    return nullptr;
}

SceneObject* UiSystem::RaycastTargetAt(glm::vec2 screen) {
    Relayout();
    const int i = UiLayout::Raycast(nodes_, screen);
    return i >= 0 ? nodes_[static_cast<size_t>(i)].object : nullptr;
}

SceneObject* UiSystem::ClickTargetAt(glm::vec2 screen) {
    return HandlerFor(RaycastTargetAt(screen));
}

// Returns false and leaves local untouched when the element is not in the current layout, for
// example because it is inactive.
bool UiSystem::ScreenToLocal(const SceneObject& element, glm::vec2 screen, glm::vec2& local) {
    for (const UiNode& n : Relayout())
        if (n.object == &element) {
            local = UiLayout::ScreenToLocal(n, screen);
            return true;
        }
    return false;
}

void UiSystem::Click(SceneObject* handler, int button, glm::vec2 position) {
    PointerEventData data;
    data.button = button;
    data.position = position;
    // Every active handler on the object gets the click, in component order.
    for (PointerClickHandler* h : HandlersOn(*handler)) h->OnPointerClick(data);
}

// Advances one button's press by a frame. A press on a target without a handler is still active
// with an empty handler, so the game does not see it although no click will follow.
void UiSystem::TrackButton(int b, const InputFrame& raw, bool& consume) {
    Press& p = press_[b];
    const glm::vec2 pos = raw.mousePosition;
    // Only a mouseDown frame can start a press, so one begun off the UI stays inactive when
    // dragged onto it.
    if (!p.active && raw.mouseDown[b]) {
        if (SceneObject* target = RaycastTargetAt(pos)) {
            p.active = true;
            p.handler = HandlerFor(target);
        }
    }
    if (!p.active) return;
    // Only the primary button draws in the game, so only its presses need hiding from gameplay.
    if (b == 0) consume = true;
    // The mouseHeld test also ends a press whose mouseUp was not seen. If down and up arrive in
    // one frame, both blocks run and the click happens at once.
    if (raw.mouseUp[b] || !raw.mouseHeld[b]) {
        p.active = false;
        SceneObject* h = p.handler.Get();
        p.handler.Reset();
        // Looks up the handler again at the release point, so dragging off cancels the click.
        // Comparing handlers rather than targets lets press and release land on different children
        // of one button.
        if (h && ClickTargetAt(pos) == h) Click(h, b, pos);
    }
}

void UiSystem::HandleInput() {
    Input& input = input_;
    // Must be a copy taken before ConsumePointer, since EndFrame writes it back as the real state.
    const InputFrame raw = input.Frame();
    bool consume = false;
    for (int b = 0; b < 2; ++b) TrackButton(b, raw, consume);
    if (consume) {
        raw_ = raw;
        restoreRaw_ = true;
        input.ConsumePointer();
    }
}

void UiSystem::EndFrame(Scene&) {
    // Consuming clears the frame's button state, which would otherwise carry into the next poll
    // and hide the release from the backend; put the real state back once gameplay is done.
    if (!restoreRaw_) return;
    restoreRaw_ = false;
    // Replaces the whole frame, so other edits made to it since HandleInput are lost too.
    input_.Frame() = raw_;
}

void UiSystem::DrawAsOverlay() {
    // Repeated calls must not register a second overlay, or the UI would draw twice. The callback
    // captures this, so the system has to outlive its use by the renderer.
    if (drawing_) return;
    drawing_ = true;
    rendering_.AddOverlay([this](Renderer& r, Scene&) { Draw(r); });
}

void UiSystem::Draw(Renderer& r) {
    Scene& scene = scene_;
    const Camera* cam = Camera::Main(scene);
    worldLabels_.clear();
    // Gathers labels flagged World and those under a world-space canvas; the World test in the
    // node loop below keeps flagged ones from being drawn again.
    for (TextLabel* label : scene.Lists().Of<TextLabel>())
        if (!label->IsDestroyed() && label->IsActiveAndEnabled() &&
            (label->World || UnderWorldCanvas(label->GameObject())))
            worldLabels_.push_back(label);
    ComponentLists::SortByHierarchy(worldLabels_);
    for (TextLabel* label : worldLabels_) DrawWorldLabel(r, *label, cam);
    Relayout();
    for (const UiNode& n : nodes_) {
        if (n.alpha <= 0.0f) continue;
        // The image goes first so that a label on the same object lies on top of it.
        if (const UiImage* img = n.object->GetComponent<UiImage>(); img && img->IsActiveAndEnabled())
            DrawImage(r, n, *img);
        if (const TextLabel* label = n.object->GetComponent<TextLabel>();
            label && label->IsActiveAndEnabled() && !label->World)
            DrawLabel(r, n, *label);
    }
}

}  // namespace rc
