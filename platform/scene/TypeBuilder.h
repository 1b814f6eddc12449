#pragma once
// The full description of component types: included by the .cpp files that define them
// (RC_REGISTER), never by headers, since it brings in the field traits and the JSON library.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>

#include "platform/scene/FieldTraits.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/TypeRegistry.h"

namespace rc {

/// Builds a component type's description: fields (name -> member) and operations.
template <class C>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& t) : type_(t) {}

    /// Describe a data field bound to a member.
    template <class M>
    TypeBuilder& Field(const std::string& name, M C::*member) {
        using Tr = FieldTraits<M>;
        FieldDesc f;
        f.name = name;
        f.typeName = Tr::Name();
        f.parse = [](const nlohmann::json& j, ParseContext& ctx) -> std::any { return Tr::Parse(j, ctx); };
        f.apply = [member](Component& c, const std::any& v, const InstantiateContext& ic) {
            Tr::Apply(static_cast<C&>(c).*member, std::any_cast<const typename Tr::Parsed&>(v), ic);
        };
        f.dump = [member](const Component& c) { return Tr::Dump(static_cast<const C&>(c).*member); };
        type_.fields.push_back(std::move(f));
        return *this;
    }
    /// Limit every number of the field described last to lo..hi (sizes and placements that the
    /// physics cannot take beyond).
    TypeBuilder& Within(double lo, double hi) {
        FieldDesc& f = type_.fields.back();
        f.parse = [inner = std::move(f.parse), lo, hi](const nlohmann::json& j,
                                                       ParseContext& ctx) -> std::any {
            std::any v = inner(j, ctx);
            detail::CheckWithin(j, lo, hi, ctx);
            return v;
        };
        return *this;
    }
    /// A check of a whole component's data once its fields are read (fields that must be
    /// given, values that depend on each other); fails through ctx.
    TypeBuilder& Check(std::function<void(const ComponentSpec&, ParseContext&)> check) {
        type_.check = std::move(check);
        return *this;
    }
    /// Describe an operation (no arguments) that data and scripted input may invoke.
    TypeBuilder& Op(const std::string& name, void (C::*fn)()) {
        type_.ops.push_back({name, [fn](Component& c) { (static_cast<C&>(c).*fn)(); }});
        return *this;
    }
    /// Inherit the fields and operations of a registered base type.
    template <class Base>
    TypeBuilder& Inherit() {
        const ComponentType& b = Base::StaticType();
        type_.fields.insert(type_.fields.end(), b.fields.begin(), b.fields.end());
        type_.ops.insert(type_.ops.end(), b.ops.begin(), b.ops.end());
        return *this;
    }

    static const ComponentType& Register(const std::string& name, void (*describe)(TypeBuilder&)) {
        auto t = std::make_unique<ComponentType>();
        t->name = name;
        t->cppType = std::type_index(typeid(C));
        if constexpr (!std::is_abstract_v<C>) t->create = [] { return std::unique_ptr<Component>(new C()); };
        t->isInstance = [](const Component& c) { return dynamic_cast<const C*>(&c) != nullptr; };
        // A hook the class (or a base between it and Component) does not declare is the empty one.
        using Hook = void (Component::*)();
        t->hasUpdate = !std::is_same_v<decltype(&C::Update), Hook>;
        t->hasFixedUpdate = !std::is_same_v<decltype(&C::FixedUpdate), Hook>;
        t->hasLateUpdate = !std::is_same_v<decltype(&C::LateUpdate), Hook>;
        TypeBuilder b(*t);
        describe(b);
        const ComponentType* raw = t.get();
        TypeRegistry::Get().Add(std::move(t));
        return *raw;
    }

private:
    ComponentType& type_;
};

}  // namespace rc

/// In the component's .cpp, at namespace scope of the class: defines its type under a data name,
/// followed by the body of its DescribeType, which lists its fields and operations:
/// RC_REGISTER(Class, "Name") { t.Field(...); }
/// The type is added to the registry the first time StaticType() is called; the lists in
/// RegisterPlatformTypes() / RegisterGameTypes() (or RegisterTypes<...>() for a test's own
/// types) do that up front, so that data can name the type before any code has used it.
#define RC_REGISTER(Class, DataName)                                            \
    const ::rc::ComponentType& Class::StaticType() {                            \
        static const ::rc::ComponentType& type =                                \
            ::rc::TypeBuilder<Class>::Register(DataName, &Class::DescribeType); \
        return type;                                                            \
    }                                                                           \
    void Class::DescribeType([[maybe_unused]] ::rc::TypeBuilder<Class>& t)
