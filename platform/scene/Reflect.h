#pragma once
// What a component's header needs to declare its registered type. The description itself
// (TypeBuilder, RC_REGISTER) is in platform/scene/TypeBuilder.h, for the component's .cpp.
#include "platform/scene/Component.h"
#include "platform/scene/EnumNames.h"

namespace rc {

class ComponentType;
template <class C>
class TypeBuilder;

/// Adds the given component types to the registry (each once; repeating is harmless).
template <class... Cs>
void RegisterTypes() {
    (static_cast<void>(Cs::StaticType()), ...);
}

}  // namespace rc

/// Inside a component class: declares its registered type and the function (defined by
/// RC_REGISTER in the .cpp) that describes its fields and operations.
#define RC_COMPONENT(Class)                                \
public:                                                    \
    static const ::rc::ComponentType& StaticType();        \
    static void DescribeType(::rc::TypeBuilder<Class>& t); \
    const ::rc::ComponentType& Type() const override {     \
        return StaticType();                               \
    }
