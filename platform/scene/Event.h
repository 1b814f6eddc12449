#pragma once
#include <string>
#include <vector>

#include "platform/scene/FieldTraits.h"

namespace rc {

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

/// Event data: [{"target": "Path/To/Object", "component": "TypeName", "op": "OperationName"}].
template <> struct FieldTraits<Event> {
    struct Item {
        int node;
        const ComponentType* type;
        const OpDesc* op;
    };
    using Parsed = std::vector<Item>;
    static const char* Name() { return "event"; }
    static Parsed Parse(const nlohmann::json& j, ParseContext& ctx);
    static void Apply(Event& m, const Parsed& v, const InstantiateContext& ic);
    static nlohmann::json Dump(const Event& m);
};

}  // namespace rc
