/*
 * Stores the component types for lookup by data name or C++ type; byName_ owns them and byType_
 * only points to them, and since none are removed, returned pointers last as long as the registry.
 */
#include "platform/scene/TypeRegistry.h"

#include <cstdio>
#include <cstdlib>

namespace rc {

// The first match wins, so a field described before Inherit hides a base field of the same name.
const FieldDesc* ComponentType::FindField(const std::string& n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OpDesc* ComponentType::FindOp(const std::string& n) const {
    for (const auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

TypeRegistry& TypeRegistry::Get() {
    static TypeRegistry r;
    return r;
}

void TypeRegistry::Add(std::unique_ptr<ComponentType> type) {
    if (byName_.count(type->name)) {
        std::fprintf(stderr, "component type registered twice: %s\n", type->name.c_str());
        std::abort();
    }
    // Has to happen before the move below, which leaves type empty.
    byType_[type->cppType] = type.get();
    std::string n = type->name;
    byName_[n] = std::move(type);
}

const ComponentType* TypeRegistry::Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const ComponentType* TypeRegistry::Find(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> TypeRegistry::All() const {
    std::vector<const ComponentType*> out;
    // The map is ordered, so the list comes out sorted by name.
    for (const auto& [n, t] : byName_) out.push_back(t.get());
    return out;
}

}  // namespace rc
