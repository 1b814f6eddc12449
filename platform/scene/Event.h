#pragma once
#include <string>
#include <vector>

#include "platform/scene/Ref.h"

namespace rc {

class Component;
struct OpDesc;

/// A data-bound event (a button's click): a list of operations on components to invoke.
class Event {
public:
    struct Binding {
        Ref<Component> target;
        const OpDesc* op = nullptr;
    };
    /// Invoke every bound operation whose target is still alive, in order.
    void Invoke() const;
    /// Bind an operation of a live component at run time.
    void Add(Component* target, const OpDesc* op) { bindings.push_back({target, op}); }
    std::vector<Binding> bindings;
};

}  // namespace rc
