#pragma once
#include "platform/scene/Event.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/PointerClickHandler.h"

namespace rc {

class Animator;
class UiImage;

/// The click event of a button: a parameterless list of bound operations.
using ButtonClickedEvent = Event;

/// The game's UI button. A click plays the "Pressed" animation and runs the click event 0.1 s of
/// game time later, so the press is seen; further clicks are dropped for 0.5 s of game time. The
/// image is dimmed while the button is disabled.
class AnimatedButton : public Component, public PointerClickHandler {
    RC_COMPONENT(AnimatedButton)
public:
    Ref<UiImage> ButtonImg;
    bool interactable = true;
    ButtonClickedEvent m_onClick;
    Ref<Animator> animator;
    bool blockInput = false;

    /// The click event.
    ButtonClickedEvent& onClick() { return m_onClick; }
    /// Replace the click event.
    void SetOnClick(ButtonClickedEvent e) { m_onClick = std::move(e); }
    /// Set the image's alpha (if there is an image), keeping its red, green and blue.
    void SetAlpha(float alpha);
    /// Play the press animation and run the click event after 0.1 s (only while active).
    void Press();
    /// A click from the UI: accepted for the primary button while interactable and not blocked.
    void OnPointerClick(const PointerEventData& data) override;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Routine InvokeOnClickAction();
    Routine BlockInputTemporarily();
};

}  // namespace rc
