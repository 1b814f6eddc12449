/*
 * Turns a pointer click into a delayed click event. An accepted click sets blockInput and calls
 * Press, which triggers the animation and starts the routine that invokes m_onClick; a second
 * routine clears blockInput later. Both routines belong to the component, so disabling it ends
 * them together.
 */
#include "game/util/AnimatedButton.h"

#include "platform/scene/TypeBuilder.h"
#include "platform/ui/Animator.h"
#include "platform/ui/UiImage.h"

namespace rc {

RC_REGISTER(AnimatedButton, "AnimatedButton") {
    t.Field("ButtonImg", &AnimatedButton::ButtonImg)
        .Field("interactable", &AnimatedButton::interactable)
        .Field("m_onClick", &AnimatedButton::m_onClick)
        .Field("animator", &AnimatedButton::animator)
        .Field("blockInput", &AnimatedButton::blockInput)
        .Op("Press", &AnimatedButton::Press);
}

void AnimatedButton::Start() {
    animator = GetComponent<Animator>();
}

void AnimatedButton::OnEnable() {
    // Disabling may have stopped the routine that clears this flag; without the reset, a button
    // turned off during the block would refuse clicks once it is back on.
    blockInput = false;
    SetAlpha(1.0f);
}

void AnimatedButton::OnDisable() {
    SetAlpha(0.5f);
    // Its routines end with it: a pending click action never runs once the button is off.
    StopAllRoutines();
}

void AnimatedButton::SetAlpha(float alpha) {
    if (UiImage* img = ButtonImg.Get()) img->SetAlpha(alpha);
}

void AnimatedButton::OnPointerClick(const PointerEventData& data) {
    if (data.button != 0) return;
    if (!interactable || blockInput) return;
    blockInput = true;
    Press();
    StartRoutine(BlockInputTemporarily());
}

// Also bound as an operation: a call that comes straight here skips the interactable and
// blockInput checks of OnPointerClick.
void AnimatedButton::Press() {
    if (!IsActiveAndEnabled()) return;
    if (Animator* a = animator.Get()) a->SetTrigger("Pressed");
    StartRoutine(InvokeOnClickAction());
}

Routine AnimatedButton::InvokeOnClickAction() {
    co_await WaitSeconds{0.1f};
    m_onClick.Invoke();
}

Routine AnimatedButton::BlockInputTemporarily() {
    co_await WaitSeconds{0.5f};
    blockInput = false;
}

}  // namespace rc
