#pragma once
#include <cstdint>

namespace rc {

/// Handle of an actor in a rope world: slot index plus generation (0 = empty).
struct ActorId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsValid() const { return generation != 0; }
    bool operator==(const ActorId&) const = default;
};

/// Handle of a particle attachment in a rope world.
struct AttachmentId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsValid() const { return generation != 0; }
    bool operator==(const AttachmentId&) const = default;
};

/// Handle of a collider registered with a rope world.
struct ColliderId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsValid() const { return generation != 0; }
    bool operator==(const ColliderId&) const = default;
};

enum class ActorKind { Rod, Rope };

/// Static: the group is held fixed relative to the target (one way). Dynamic: the group and the
/// target's rigid body pull on each other (two way); without a dynamic body it acts as static.
enum class AttachmentType { Static, Dynamic };

/// A structural element (segment) of an actor: its two particles as solver indices.
struct RopeElement {
    int firstParticle = -1;
    int secondParticle = -1;
    int segment = -1;  ///< index of the segment within the actor
};

}  // namespace rc
