/*
 * Maps each pulse type to a fixed lower-case name; the strings are literals, so callers may keep
 * the pointer.
 */
#include "platform/feedback/HapticType.h"

namespace rc {

const char* HapticTypeName(HapticType type) {
    switch (type) {
        case HapticType::Selection:
            return "selection";
        case HapticType::Success:
            return "success";
        case HapticType::Failure:
            return "failure";
        case HapticType::HeavyImpact:
            return "heavy_impact";
        case HapticType::LightImpact:
            return "light_impact";
        case HapticType::MediumImpact:
            return "medium_impact";
        case HapticType::Warning:
            return "warning";
        case HapticType::SoftImpact:
            return "soft_impact";
        case HapticType::RigidImpact:
            return "rigid_impact";
    }
    // Reached only by a value outside the enum. With no default label, compilers can warn when a
    // new type lacks its case.
    return "unknown";
}

}  // namespace rc
