#pragma once
#include "platform/scene/Reflect.h"

namespace rc {

class Camera;
class Canvas;

/// On a world-space canvas: gives the canvas the main camera and turns it every frame to look
/// along the line from the camera through it, so its front faces the camera.
class LookAtMainCamera : public Component {
    RC_COMPONENT(LookAtMainCamera)
public:
    Ref<Camera> MainCamera;
    Ref<Canvas> MainCanvas;

    void Start() override;
    void Update() override;
};

}  // namespace rc
