#pragma once

namespace rc {

/// The kinds of haptic pulse the game asks for; each backend gives each its own shape.
enum class HapticType {
    Selection,
    Success,
    Failure,
    HeavyImpact,
    LightImpact,
    MediumImpact,
    Warning,
    SoftImpact,
    RigidImpact,
};

/// Name of a pulse type ("selection", "success", ...), for logs and reports.
const char* HapticTypeName(HapticType type);

}  // namespace rc
