#pragma once
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Random.h"
#include "platform/physics/PhysicsTypes.h"

namespace rc {

class Canvas;
class Collider;
class RectTransform;
class SceneObject;
class Template;
class TextLabel;
class UiImage;

/// Scene helpers: world bounds of renderers and colliders, switching colliders, rounding,
/// shuffling and placing UI over world objects. Boxes are world-space min/max boxes; "grown"
/// means enlarged to enclose another box.
class UtilsScene {
public:
    /// Set the button's anchors so that it covers a world sprite on screen: the sprite object's
    /// position is taken as the sprite's bottom centre, its size is that of its mesh's own bounds
    /// (the object's scale not applied) times sizeScale, and padding is a margin in fractions of
    /// the screen width, the same number of pixels on every side. The view is taken as centred on
    /// the world origin; for our perspective camera the visible height at the sprite's depth
    /// stands for the orthographic size. Does nothing without a main camera, with the sprite
    /// behind it, or without a mesh on the sprite object.
    static void ResizeButtonWithSprite(RectTransform& button, const SceneObject& sprite, float sizeScale,
                                       float padding);
    /// The box enclosing the world bounds of the renderers (mesh and line renderers) on the
    /// target and its active descendants, starting from the first renderer's; the empty box at
    /// the origin when there is none.
    static Aabb CalculateBounds(const SceneObject& target);
    /// The box grown from the empty box at the origin by every collider of the target and its
    /// active descendants (so it always holds the origin).
    static Aabb CalculateBoundsWithColliders(const SceneObject& target);
    /// Enable or disable every collider of the object and its active descendants.
    static void SetCollisionDeeply(SceneObject& go, bool enableCollision);
    /// Size of a template's render bounds as placed at the scene root: its root's renderer when it
    /// has one, else the box grown from the origin by the mesh renderers of its active descendants.
    static glm::vec3 GetTemplateSize(const Template& tmpl);
    /// The value rounded to a number of decimal places (negative: tens, hundreds...), a fraction
    /// of exactly one half going to the even neighbour.
    static float RoundFloat(float value, int digits);
    /// Shuffle a list in place (every order equally likely).
    template <class T>
    static void Shuffle(std::vector<T>& list, Random& rng);
    /// Where a world position appears on a canvas: the point in the canvas's own plane, in canvas
    /// units from the canvas's centre, as (x, y, 0). A child anchored at the canvas's centre with
    /// that anchored position sits over the world point. The origin without a main camera.
    static glm::vec3 GetWorldToUISpace(const Canvas& parentCanvas, const glm::vec3& worldPos);
    /// Set a label's alpha, keeping its red, green and blue; nothing without a label.
    static void SetTextAlpha(TextLabel* text, float alpha);
    /// Set an image's alpha, keeping its red, green and blue; nothing without an image.
    static void SetImageAlpha(UiImage* image, float alpha);

private:
    /// Grow the box by the world bounds of each collider in order.
    static void EncapsulateColliders(const SceneObject& go, Aabb& bounds,
                                     const std::vector<Collider*>& colliders);
};

template <class T>
void UtilsScene::Shuffle(std::vector<T>& list, Random& rng) {
    const int count = static_cast<int>(list.size());
    for (int i = 0; i + 1 < count; ++i) {
        const int j = rng.Range(i, count);
        using std::swap;
        swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
    }
}

}  // namespace rc
