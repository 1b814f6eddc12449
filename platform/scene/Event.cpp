/*
 * Runs a data-bound event's operations and converts its binding list between JSON and live
 * component references. Parse checks each entry against the template's node table and the type
 * registry, and keeps a node index, a type and an operation. Apply later finds the matching
 * component on each new object, and Dump turns the live list back into JSON.
 */
#include "platform/scene/Event.h"

#include "platform/scene/Component.h"
#include "platform/scene/FieldTraits.h"

namespace rc {

// Each target is looked up just before its own call, so when the first operation destroys the
// second's target, the second is skipped. Bindings added while this runs wait for the next Invoke.
void Event::Invoke() const {
    // Copy: an operation may rebuild the scene that holds this event.
    std::vector<Binding> copy = bindings;
    for (const auto& b : copy) {
        Component* c = b.target.Get();
        if (c && b.op && !c->IsDestroyed()) b.op->invoke(*c);
    }
}

FieldTraits<Event>::Parsed FieldTraits<Event>::Parse(const nlohmann::json& j, ParseContext& ctx) {
    if (!j.is_array()) ctx.Fail("expected an array of {target, component, op}");
    Parsed out;
    for (size_t i = 0; i < j.size(); ++i) {
        PointerScope s(ctx, i);
        const auto& e = j[i];
        if (!e.is_object()) ctx.Fail("expected an object {target, component, op}");
        for (auto it = e.begin(); it != e.end(); ++it)
            if (it.key() != "target" && it.key() != "component" && it.key() != "op") {
                PointerScope k(ctx, it.key());
                ctx.Fail("unknown field \"" + it.key() + "\"");
            }
        if (!e.contains("target") || !e["target"].is_string()) ctx.Fail("missing string \"target\"");
        if (!e.contains("component") || !e["component"].is_string()) ctx.Fail("missing string \"component\"");
        if (!e.contains("op") || !e["op"].is_string()) ctx.Fail("missing string \"op\"");
        Item item{};
        {
            PointerScope k(ctx, "target");
            item.node = ctx.ResolveNodePath(e["target"].get<std::string>());
        }
        PointerScope k(ctx, "component");
        item.type = TypeRegistry::Get().Find(e["component"].get<std::string>());
        if (!item.type) ctx.Fail("unknown component type \"" + e["component"].get<std::string>() + "\"");
        // The type must match exactly; a derived type does not count. Apply repeats the same test
        // on the real object.
        bool has = ctx.NodeHas(item.node, [&](const ComponentType* t) { return t == item.type; });
        if (!has) ctx.Fail("dangling reference: the target has no " + item.type->name);
        item.op = item.type->FindOp(e["op"].get<std::string>());
        if (!item.op) ctx.Fail(item.type->name + " has no operation \"" + e["op"].get<std::string>() + "\"");
        out.push_back(item);
    }
    return out;
}

void FieldTraits<Event>::Apply(Event& m, const Parsed& v, const InstantiateContext& ic) {
    m.bindings.clear();
    for (const auto& item : v) {
        SceneObject* o = ic.Object(item.node);
        Component* target = nullptr;
        if (o)
            for (const auto& c : o->Components())
                if (&c->Type() == item.type) {
                    // With several components of this type on the object, the first in order is
                    // bound.
                    target = c.get();
                    break;
                }
        // Pushed even when no component was found: Invoke skips an empty target, and the list
        // keeps one entry per parsed item.
        m.bindings.push_back({target, item.op});
    }
}

nlohmann::json FieldTraits<Event>::Dump(const Event& m) {
    nlohmann::json a = nlohmann::json::array();
    for (const auto& b : m.bindings) {
        Component* c = b.target.Get();
        // A target that is gone shows as two empty strings, while the operation keeps its name.
        a.push_back({{"target", c ? DataPathOf(c->GameObject()) : ""},
                     {"component", c ? c->Type().name : ""},
                     {"op", b.op ? b.op->name : ""}});
    }
    return a;
}

}  // namespace rc
