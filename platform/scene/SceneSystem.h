#pragma once

namespace rc {

class Scene;

/// Machinery that the scene drives at fixed points of its frame (physics, tweens, rendering...).
/// Systems are registered with the scene and called in registration order.
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    /// Advance the simulation by one fixed step (after the FixedUpdate hooks).
    virtual void PhysicsStep(Scene&, float /*dt*/) {}
    /// Deliver the events collected during the step (after every system's PhysicsStep).
    virtual void DeliverEvents(Scene&) {}
    /// After LateUpdate (tweens and other per-frame animation).
    virtual void LateFrame(Scene&, float /*dt*/) {}
    /// Draw the frame.
    virtual void Render(Scene&) {}
    /// Called at the end of the frame, before destroyed objects are removed.
    virtual void EndFrame(Scene&) {}
};

}  // namespace rc
