#pragma once
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

namespace rc {

class Component;
class ParseContext;
class InstantiateContext;
struct ComponentSpec;

/// One data field of a component type: how to read it from JSON (validated, references
/// resolved to template nodes), how to apply the parsed value to an instance, and how to show it.
struct FieldDesc {
    std::string name;
    std::string typeName;
    std::function<std::any(const nlohmann::json&, ParseContext&)> parse;
    std::function<void(Component&, const std::any&, const InstantiateContext&)> apply;
    std::function<nlohmann::json(const Component&)> dump;
};

/// An operation that data (UI events) and scripted input may invoke by name.
struct OpDesc {
    std::string name;
    std::function<void(Component&)> invoke;
};

/// A component type's one description: JSON name, factory, fields, operations.
class ComponentType {
public:
    std::string name;
    std::type_index cppType = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldDesc> fields;
    std::vector<OpDesc> ops;
    /// Tells whether a component is of this type (or derived from it).
    std::function<bool(const Component&)> isInstance;
    /// Whether the class has its own Update, FixedUpdate and LateUpdate; the scene calls the hooks
    /// of a component of exactly this class only where it has them.
    bool hasUpdate = true;
    bool hasFixedUpdate = true;
    bool hasLateUpdate = true;
    /// Optional check of a component's parsed data (see TypeBuilder::Check).
    std::function<void(const ComponentSpec&, ParseContext&)> check;

    const FieldDesc* FindField(const std::string& n) const;
    const OpDesc* FindOp(const std::string& n) const;
};

/// All component types, by JSON name.
class TypeRegistry {
public:
    static TypeRegistry& Get();
    void Add(std::unique_ptr<ComponentType> type);
    const ComponentType* Find(const std::string& name) const;
    const ComponentType* Find(std::type_index t) const;
    std::vector<const ComponentType*> All() const;

private:
    std::map<std::string, std::unique_ptr<ComponentType>> byName_;
    std::map<std::type_index, const ComponentType*> byType_;
};

}  // namespace rc
