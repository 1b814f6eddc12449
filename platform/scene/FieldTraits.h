/*
 * Converts component fields between JSON and C++ in two stages, with one specialisation per kind
 * of field. Parse checks the JSON and returns a Parsed value that holds no live object; a bad
 * value leaves through ctx.Fail, which throws with the current JSON pointer. Apply then writes
 * that value into a member, so one parsed template can fill many instances. References stay node
 * indices until Apply, because the objects they name do not exist while the file is read. Dump
 * goes the other way and turns a live member into JSON.
 */
#pragma once
#include <any>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "platform/scene/AssetDB.h"
#include "platform/scene/EnumNames.h"
#include "platform/scene/Event.h"
#include "platform/scene/ParseContext.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeRegistry.h"

namespace rc {

/// How one C++ field type is read from JSON, applied to an instance and shown.
/// Specialised for numbers, strings, vectors, enums, references, lists, templates and assets.
template <class M, class = void>
struct FieldTraits;

/// Euler angles in degrees (applied z, then x, then y) to a rotation.
glm::quat EulerDegreesToQuat(const glm::vec3& e);
/// A rotation to Euler angles in degrees (inverse of EulerDegreesToQuat).
glm::vec3 QuatToEulerDegrees(const glm::quat& q);

/// The data path of an object: relative to its scene's data-path root while a tool dumps fields
/// ("." for the root itself); without a root, its full hierarchy path.
inline std::string DataPathOf(const SceneObject& o) {
    // The result leaves out the root's own name, which matches how ParseContext::ResolveNodePath
    // starts at the root. For B under A under the root, p grows from "B" to "A/B", and the walk
    // stops when it reaches the root.
    const SceneObject* root = o.GetScene().DataPathRoot();
    if (!root) return o.HierarchyPath();
    if (&o == root) return ".";
    std::string p = o.Name();
    for (const SceneObject* a = o.Parent(); a; a = a->Parent()) {
        if (a == root) return p;
        p = a->Name() + "/" + p;
    }
    // The walk ran out of parents without meeting the root, so the object lies outside that tree
    // and only its full path can name it.
    return o.HierarchyPath();
}

namespace detail {
// Integers pass as well as fractions, so a float field may be written as 3 or 3.0. Text such as
// "3" is refused.
inline double Number(const nlohmann::json& j, ParseContext& ctx) {
    if (!j.is_number()) ctx.Fail("expected a number, got " + std::string(j.type_name()));
    double v = j.get<double>();
    if (!std::isfinite(v)) ctx.Fail("number is not finite");
    return v;
}
inline float Float(const nlohmann::json& j, ParseContext& ctx) {
    const double v = Number(j, ctx);
    // Checked while still a double, because converting a value beyond the float range is
    // undefined. 1e39 fails here, since FLT_MAX is about 3.4e38.
    if (std::abs(v) > FLT_MAX) ctx.Fail("number out of range for a float");
    return static_cast<float>(v);
}
/// A number for messages ("1e+09", "-1000", "0.25").
inline std::string Show(double v) {
    char buf[32];
    // Nine significant digits are enough to tell any two floats apart, and the longest result
    // still fits well inside the buffer.
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}
/// Fail unless every number in j (a number or nested arrays of numbers) lies in lo..hi.
inline void CheckWithin(const nlohmann::json& j, double lo, double hi, ParseContext& ctx) {
    // Recurses with the index pushed, so the error points at the exact number: for [[0, 5], [2000,
    // 1]] and limits -1000..1000 it names element /1/0. Values that are neither arrays nor numbers
    // pass here without a check, so their kind has to be tested by the field's own Parse.
    if (j.is_array()) {
        for (size_t i = 0; i < j.size(); ++i) {
            PointerScope s(ctx, i);
            CheckWithin(j[i], lo, hi, ctx);
        }
    } else if (j.is_number()) {
        const double v = j.get<double>();
        // Both limits are allowed values. The test is written as a negation so that NaN, which
        // fails every comparison, is refused too.
        if (!(v >= lo && v <= hi)) ctx.Fail("value " + Show(v) + " is outside " + Show(lo) + ".." + Show(hi));
    }
}
template <int N>
glm::vec<N, float> Vector(const nlohmann::json& j, ParseContext& ctx) {
    // The length must match exactly: a vec3 given as [1, 2] is an error, and no missing part is
    // filled in with a default.
    if (!j.is_array() || j.size() != static_cast<size_t>(N))
        ctx.Fail("expected an array of " + std::to_string(N) + " numbers");
    glm::vec<N, float> v;
    for (int i = 0; i < N; ++i) {
        // Puts the component's index in the error position, so a bad y value is reported at .../1.
        PointerScope s(ctx, static_cast<size_t>(i));
        v[i] = Float(j[static_cast<size_t>(i)], ctx);
    }
    return v;
}
}  // namespace detail

template <>
struct FieldTraits<bool> {
    using Parsed = bool;
    static const char* Name() { return "bool"; }
    static Parsed Parse(const nlohmann::json& j, ParseContext& ctx) {
        if (!j.is_boolean()) ctx.Fail("expected true or false, got " + std::string(j.type_name()));
        return j.get<bool>();
    }
    static void Apply(bool& m, const Parsed& v, const InstantiateContext&) { m = v; }
    static nlohmann::json Dump(const bool& m) { return m; }
};

template <>
struct FieldTraits<int> {
    using Parsed = int;
    static const char* Name() { return "int"; }
    static Parsed Parse(const nlohmann::json& j, ParseContext& ctx) {
        // The JSON kind decides, not the value: 3.0 is stored as a floating-point number and is
        // refused, although it is whole.
        if (!j.is_number_integer()) ctx.Fail("expected an integer, got " + std::string(j.type_name()));
        auto v = j.get<int64_t>();
        // The range is tested in 64 bits before narrowing, so 2147483648 gives an error instead of
        // wrapping to a negative int.
        if (v < INT32_MIN || v > INT32_MAX) ctx.Fail("integer out of range");
        return static_cast<int>(v);
    }
    static void Apply(int& m, const Parsed& v, const InstantiateContext&) { m = v; }
    static nlohmann::json Dump(const int& m) { return m; }
};

template <>
struct FieldTraits<uint32_t> {
    using Parsed = uint32_t;
    static const char* Name() { return "uint"; }
    static Parsed Parse(const nlohmann::json& j, ParseContext& ctx) {
        if (!j.is_number_integer())
            ctx.Fail("expected a non-negative integer, got " + std::string(j.type_name()));
        auto v = j.get<int64_t>();
        // A signed 64-bit value can hold both a negative input and the whole unsigned range, so -1
        // and 4294967296 are each caught here before the cast.
        if (v < 0 || v > static_cast<int64_t>(UINT32_MAX)) ctx.Fail("integer out of range 0..4294967295");
        return static_cast<uint32_t>(v);
    }
    static void Apply(uint32_t& m, const Parsed& v, const InstantiateContext&) { m = v; }
    static nlohmann::json Dump(const uint32_t& m) { return m; }
};

template <>
struct FieldTraits<float> {
    using Parsed = float;
    static const char* Name() { return "float"; }
    static Parsed Parse(const nlohmann::json& j, ParseContext& ctx) { return detail::Float(j, ctx); }
    static void Apply(float& m, const Parsed& v, const InstantiateContext&) { m = v; }
    static nlohmann::json Dump(const float& m) { return m; }
};

template <>
struct FieldTraits<std::string> {
    using Parsed = std::string;
    static const char* Name() { return "string"; }
    static Parsed Parse(const nlohmann::json& j, ParseContext& ctx) {
        if (!j.is_string()) ctx.Fail("expected a string, got " + std::string(j.type_name()));
        return j.get<std::string>();
    }
    static void Apply(std::string& m, const Parsed& v, const InstantiateContext&) { m = v; }
    static nlohmann::json Dump(const std::string& m) { return m; }
};

template <int N>
struct FieldTraits<glm::vec<N, float>> {
    using Parsed = glm::vec<N, float>;
    static const char* Name() { return N == 2 ? "vec2" : N == 3 ? "vec3" : "vec4"; }
    static Parsed Parse(const nlohmann::json& j, ParseContext& ctx) { return detail::Vector<N>(j, ctx); }
    static void Apply(Parsed& m, const Parsed& v, const InstantiateContext&) { m = v; }
    // Writes the components in index order, the same layout that Parse reads.
    static nlohmann::json Dump(const Parsed& m) {
        nlohmann::json a = nlohmann::json::array();
        for (int i = 0; i < N; ++i) a.push_back(m[i]);
        return a;
    }
};

template <>
struct FieldTraits<glm::quat> {
    using Parsed = glm::quat;
    static const char* Name() { return "rotation"; }
    // The array's length picks the form: three numbers are Euler angles in degrees, four are a
    // quaternion. Both forms end as one quaternion, so Apply need not know which was used.
    static Parsed Parse(const nlohmann::json& j, ParseContext& ctx) {
        if (j.is_array() && j.size() == 3) return EulerDegreesToQuat(detail::Vector<3>(j, ctx));
        if (j.is_array() && j.size() == 4) {
            auto v = detail::Vector<4>(j, ctx);
            // The data puts w last, but the glm constructor takes it first.
            glm::quat q(v.w, v.x, v.y, v.z);
            // A quaternion this short has no usable direction to normalise. Any other length is
            // accepted and scaled to 1, so [0, 0, 0, 2] becomes the identity rotation.
            if (glm::length(q) < 1e-6f) ctx.Fail("quaternion of zero length");
            return glm::normalize(q);
        }
        // Fail never returns, so this path needs no return value.
        ctx.Fail("expected Euler angles [x, y, z] in degrees or a quaternion [x, y, z, w]");
    }
    static void Apply(glm::quat& m, const Parsed& v, const InstantiateContext&) { m = v; }
    // Shows Euler angles even when the data gave a quaternion. The three numbers can be read back
    // through the first branch of Parse.
    static nlohmann::json Dump(const glm::quat& m) {
        glm::vec3 e = QuatToEulerDegrees(m);
        return nlohmann::json::array({e.x, e.y, e.z});
    }
};

// Covers every enumeration type, but one without an RC_ENUM_NAMES entry fails to compile as soon
// as Parse or Dump is used, since EnumNames has no general definition.
template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    using Parsed = E;
    static const char* Name() { return "enum"; }
    static Parsed Parse(const nlohmann::json& j, ParseContext& ctx) {
        const auto& names = EnumNames<E>::Get();
        if (j.is_string()) {
            for (const auto& [n, v] : names)
                if (n == j.get<std::string>()) return v;
            std::string all;
            // Builds the list of allowed names for the message; the separator is left out before
            // the first name.
            for (const auto& [n, v] : names) all += (all.empty() ? "" : ", ") + n;
            ctx.Fail("unknown value \"" + j.get<std::string>() + "\" (one of: " + all + ")");
        }
        if (j.is_number_integer()) {
            auto iv = j.get<int64_t>();
            for (const auto& [n, v] : names)
                if (static_cast<int64_t>(v) == iv) return v;
            ctx.Fail("no enumeration value " + std::to_string(iv));
        }
        ctx.Fail("expected an enumeration name");
    }
    static void Apply(E& m, const Parsed& v, const InstantiateContext&) { m = v; }
    static nlohmann::json Dump(const E& m) {
        for (const auto& [n, v] : EnumNames<E>::Get())
            if (v == m) return n;
        // A value without a name is shown as its number instead of being hidden.
        return static_cast<int64_t>(m);
    }
};

/// Reference to an object inside the same template: a path of names from its root ("." = root).
template <>
struct FieldTraits<Ref<SceneObject>> {
    using Parsed = int;
    static const char* Name() { return "object reference"; }
    static Parsed Parse(const nlohmann::json& j, ParseContext& ctx) {
        // -1 stands for no reference; InstantiateContext::Object turns it back into nullptr.
        if (j.is_null()) return -1;
        if (!j.is_string()) ctx.Fail("expected a reference path (string) or null");
        return ctx.ResolveNodePath(j.get<std::string>());
    }
    // The index counts from the root of the component's own template, and ic adds that template's
    // base: node 2 with nodeBase 10 gives objects[12]. The target object must therefore exist
    // before this runs.
    static void Apply(Ref<SceneObject>& m, const Parsed& v, const InstantiateContext& ic) {
        m = ic.Object(v);
    }
    static nlohmann::json Dump(const Ref<SceneObject>& m) {
        // An object that has since been destroyed shows as null, just like a reference that was
        // never set.
        return m ? nlohmann::json(DataPathOf(*m.Get())) : nlohmann::json(nullptr);
    }
};

// Gives an object of a registered type to test with dynamic_cast, so Parse can ask whether that
// type is a T before any real component exists. A null result counts as no match.
const Component* PrototypeOf(const ComponentType* t);

/// Reference to a component of type T on an object inside the same template.
template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    using Parsed = int;
    static const char* Name() { return "component reference"; }
    static Parsed Parse(const nlohmann::json& j, ParseContext& ctx) {
        if (j.is_null()) return -1;
        if (!j.is_string()) ctx.Fail("expected a reference path (string) or null");
        int node = ctx.ResolveNodePath(j.get<std::string>());
        // Accepts T itself and types derived from it, so a field may refer to a component through
        // its base class. Checking now reports a wrong target at its place in the file, not later
        // as an empty reference.
        bool ok = ctx.NodeHas(
            node, [](const ComponentType* t) { return dynamic_cast<const T*>(PrototypeOf(t)) != nullptr; });
        if (!ok)
            ctx.Fail("dangling reference \"" + j.get<std::string>() +
                     "\": that object has no such component");
        return node;
    }
    // Only the node was kept, so the component is looked up again on the new object. A null
    // reference has no object and leaves the field empty.
    static void Apply(Ref<T>& m, const Parsed& v, const InstantiateContext& ic) {
        SceneObject* o = ic.Object(v);
        m = o ? o->GetComponent<T>() : nullptr;
    }
    static nlohmann::json Dump(const Ref<T>& m) {
        // Tested before use, because a handle whose component is gone would give a null pointer
        // here.
        return m ? nlohmann::json(DataPathOf(m->GameObject())) : nlohmann::json(nullptr);
    }
};

/// A list of any field type.
template <class X>
struct FieldTraits<std::vector<X>> {
    using Inner = FieldTraits<X>;
    using Parsed = std::vector<typename Inner::Parsed>;
    static const char* Name() { return "list"; }
    static Parsed Parse(const nlohmann::json& j, ParseContext& ctx) {
        if (!j.is_array()) ctx.Fail("expected an array, got " + std::string(j.type_name()));
        Parsed out;
        out.reserve(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            // Each element adds its index to the error position, so nested lists report a full
            // path such as .../2/0.
            PointerScope s(ctx, i);
            out.push_back(Inner::Parse(j[i], ctx));
        }
        return out;
    }
    static void Apply(std::vector<X>& m, const Parsed& v, const InstantiateContext& ic) {
        // Clearing first makes resize build every element afresh, so nothing from the old list
        // remains in the elements that Inner::Apply fills. An empty list in the data empties the
        // field.
        m.clear();
        m.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i) Inner::Apply(m[i], v[i], ic);
    }
    static nlohmann::json Dump(const std::vector<X>& m) {
        nlohmann::json a = nlohmann::json::array();
        for (const auto& x : m) a.push_back(Inner::Dump(x));
        return a;
    }
};

/// A template asset by id ("templates/Ball").
template <>
struct FieldTraits<std::shared_ptr<const Template>> {
    using Parsed = std::shared_ptr<const Template>;
    static const char* Name() { return "template id"; }
    static Parsed Parse(const nlohmann::json& j, ParseContext& ctx) {
        // Null is a valid value and means no template. It is handled first, so it works even
        // without an asset database.
        if (j.is_null()) return nullptr;
        if (!j.is_string()) ctx.Fail("expected a template id (string) or null");
        if (!ctx.Assets()) ctx.Fail("no asset folder to load template \"" + j.get<std::string>() + "\"");
        return ctx.Assets()->GetTemplate(j.get<std::string>(), ctx);
    }
    // Copies the pointer, not the template: all instances made from one parsed value share the
    // same read-only asset.
    static void Apply(Parsed& m, const Parsed& v, const InstantiateContext&) { m = v; }
    static nlohmann::json Dump(const Parsed& m) {
        return m ? nlohmann::json(m->id) : nlohmann::json(nullptr);
    }
};

/// Any other shared asset kind with an AssetTraits specialisation (materials, sprites, clips...).
template <class A>
struct FieldTraits<std::shared_ptr<const A>, std::enable_if_t<!std::is_same_v<A, Template>>> {
    using Parsed = std::shared_ptr<const A>;
    static const char* Name() { return "asset id"; }
    static Parsed Parse(const nlohmann::json& j, ParseContext& ctx) {
        if (j.is_null()) return nullptr;
        if (!j.is_string()) ctx.Fail("expected an asset id (string) or null");
        // The context may have been built without an asset database, so this must be tested before
        // the call below.
        if (!ctx.Assets()) ctx.Fail("no asset folder to load \"" + j.get<std::string>() + "\"");
        return ctx.Assets()->Get<A>(j.get<std::string>(), ctx);
    }
    static void Apply(Parsed& m, const Parsed& v, const InstantiateContext&) { m = v; }
    static nlohmann::json Dump(const Parsed& m) {
        // The id comes from the asset through its traits, since the field stores only the pointer
        // and not the text it was loaded from.
        return m ? nlohmann::json(AssetTraits<A>::IdOf(*m)) : nlohmann::json(nullptr);
    }
};

/// Event data: [{"target": "Path/To/Object", "component": "TypeName", "op": "OperationName"}].
template <>
struct FieldTraits<Event> {
    // One checked entry of the event. The node is an index that Apply maps to a new object, while
    // type and op are plain pointers that own nothing, so the descriptions must outlive the parsed
    // data.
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
