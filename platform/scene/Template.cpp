/*
 * Turns template JSON into a flat node list, and converts between Euler angles and quaternions.
 * FromJson drives a Builder in two passes: Node walks the tree, appending objects, copying in
 * whole sub-templates and checking placement, while component bodies are only queued; Fields then
 * parses those bodies once every node is known. Parents precede their children in the list, which
 * the depth and placement sums rely on. The node list in the ParseContext grows in step with the
 * template's, index for index. Errors go through ParseContext::Fail, and the code counts on that
 * call not returning.
 */
#include "platform/scene/Template.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

#include "platform/scene/AssetDB.h"
#include "platform/scene/Component.h"
#include "platform/scene/DataLimits.h"
#include "platform/scene/FieldTraits.h"
#include "platform/scene/ParseContext.h"
#include "platform/scene/TypeRegistry.h"

namespace rc {

bool FieldNamed(const FieldDesc* f, const std::string& name) {
    return f && f->name == name;
}

// A type without a create function yields null, and that null is stored as well. create runs with
// the mutex held, so a component's constructor must not call PrototypeOf: a std::mutex cannot be
// locked again by the thread that holds it.
const Component* PrototypeOf(const ComponentType* t) {
    // One unattached instance per type, kept for the life of the process; engines on other
    // threads may load templates at the same time.
    static auto& protos = *new std::map<const ComponentType*, std::unique_ptr<Component>>;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto it = protos.find(t);
    if (it != protos.end()) return it->second.get();
    std::unique_ptr<Component> p = t->create ? t->create() : nullptr;
    const Component* raw = p.get();
    protos[t] = std::move(p);
    return raw;
}

glm::quat EulerDegreesToQuat(const glm::vec3& e) {
    const glm::vec3 r = glm::radians(e);
    // Applied to a vector, this turns about z first, then x, then y. QuatToEulerDegrees depends on
    // exactly this order.
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 QuatToEulerDegrees(const glm::quat& q) {
    // Inverse of y * x * z: read the rotation matrix.
    glm::mat3 m = glm::mat3_cast(q);
    // glm indexes by column, then row, so this is row 1 of column 2, which holds -sin(x) for y * x
    // * z. Rounding can carry it slightly past 1, where asin would give NaN, hence the clamp.
    float sx = -m[2][1];
    sx = glm::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Within about 0.8 degrees of x = 90 or -90 the y and z turns share an axis and only their
        // combination can be read, so y takes it all: (90, 30, 10) comes back as (90, 20, 0).
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return glm::degrees(glm::vec3(x, y, z));
}

namespace {

// A component whose fields still wait to be parsed. It is found by indices because the node vector
// reallocates as it grows; json points into the document, which must stay alive until Fields has
// run.
struct PendingComponent {
    int node;
    size_t specIndex;
    const nlohmann::json* json;
    std::vector<std::string> path;
};

const std::set<std::string> kNodeKeys = {"name",  "active",     "position", "rotation",
                                         "scale", "components", "children", "template"};

// Where objects may be: every local coordinate within the world, no scale beyond the largest
// (also as the product down the tree) and no zero scale, which collapses colliders.
constexpr float kWorldExtent = DataLimits::WorldExtent;
constexpr float kMaxScale = DataLimits::MaxScale;
constexpr int kMaxObjectDepth = DataLimits::MaxObjectDepth;

// How far down the tree and out into the world a node may reach once placed.
struct Reach {
    // 0 stands for the place above the root; the root itself is recorded as 1.
    int depth = 0;
    float scale = 1.0f;     // product of the largest scale factors from the root down
    float distance = 0.0f;  // bound on the distance of the origin from the template's origin
};

// Fills one Template: call Node once for the root, then Fields once. Calling Fields earlier would
// parse component values against an incomplete node list.
class Builder {
public:
    Builder(Template& t, ParseContext& ctx) : t_(t), ctx_(ctx) {}

    // Appends the object, or an inlined template whose root the other keys then override, and
    // recurses into the children. Each object is placed before its children are visited, because
    // their depth and reach are computed from its record.
    void Node(const nlohmann::json& j, int parent) {
        if (!j.is_object()) ctx_.Fail("expected an object (a scene object)");
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!kNodeKeys.count(it.key())) {
                PointerScope s(ctx_, it.key());
                ctx_.Fail("unknown field \"" + it.key() + "\" of a scene object");
            }
        int index;
        if (j.contains("template")) {
            PointerScope s(ctx_, "template");
            index = Inline(j["template"], parent);
        } else {
            if (DepthBelow(parent) + 1 > kMaxObjectDepth)
                ctx_.Fail("objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
            index = static_cast<int>(t_.nodes.size());
            t_.nodes.push_back(TemplateNode{});
            t_.nodes.back().parent = parent;
            ctx_.Nodes().push_back({"", parent, {}});
        }
        // An inlined template brings several nodes, and all of them must be placed again under the
        // overridden root; for a plain object the range holds just one.
        const size_t placedEnd = t_.nodes.size();
        // Taken only after the node was appended, since appending can move the vector. The
        // recursion into children appends again, so n must not be used from there on.
        TemplateNode& n = t_.nodes[static_cast<size_t>(index)];
        if (j.contains("name")) {
            PointerScope s(ctx_, "name");
            n.name = FieldTraits<std::string>::Parse(j["name"], ctx_);
        } else if (!j.contains("template")) {
            ctx_.Fail("a scene object needs a \"name\"");
        }
        // A '/' separates names in object paths, so a name containing one could not be found by
        // path.
        if (n.name.find('/') != std::string::npos) {
            PointerScope s(ctx_, "name");
            ctx_.Fail("an object name may not contain '/'");
        }
        // The context's entry was made with an empty name or the inlined template's own, so it has
        // to follow the final one.
        ctx_.Nodes()[static_cast<size_t>(index)].name = n.name;
        if (j.contains("active")) {
            PointerScope s(ctx_, "active");
            n.active = FieldTraits<bool>::Parse(j["active"], ctx_);
        }
        if (j.contains("position")) {
            PointerScope s(ctx_, "position");
            n.position = FieldTraits<glm::vec3>::Parse(j["position"], ctx_);
            detail::CheckWithin(j["position"], -kWorldExtent, kWorldExtent, ctx_);
        }
        if (j.contains("rotation")) {
            PointerScope s(ctx_, "rotation");
            n.rotation = FieldTraits<glm::quat>::Parse(j["rotation"], ctx_);
        }
        if (j.contains("scale")) {
            PointerScope s(ctx_, "scale");
            const auto& sc = j["scale"];
            if (sc.is_number()) {
                float f = FieldTraits<float>::Parse(sc, ctx_);
                n.scale = glm::vec3(f);
            } else {
                n.scale = FieldTraits<glm::vec3>::Parse(sc, ctx_);
            }
            detail::CheckWithin(sc, -kMaxScale, kMaxScale, ctx_);
            // For a list the error points at the offending axis, index 1 for [1, 0, 1]; a single
            // number has no element to point at.
            for (size_t a = 0; a < 3; ++a)
                if (n.scale[static_cast<int>(a)] == 0.0f) {
                    if (sc.is_number()) ctx_.Fail("a scale of zero (objects need some size)");
                    PointerScope sa(ctx_, a);
                    ctx_.Fail("a scale of zero (objects need some size)");
                }
        }
        // The placement is final now: see where this object and any it brought along end up.
        for (size_t k = static_cast<size_t>(index); k < placedEnd; ++k) Place(k);
        // On an inlined template these are added after the components its root already has, and
        // its existing children likewise come before the ones listed here.
        if (j.contains("components")) {
            PointerScope s(ctx_, "components");
            const auto& list = j["components"];
            if (!list.is_array()) ctx_.Fail("expected an array of components");
            for (size_t i = 0; i < list.size(); ++i) {
                PointerScope si(ctx_, i);
                Component(list[i], index);
            }
        }
        if (j.contains("children")) {
            PointerScope s(ctx_, "children");
            const auto& list = j["children"];
            if (!list.is_array()) ctx_.Fail("expected an array of scene objects");
            for (size_t i = 0; i < list.size(); ++i) {
                PointerScope si(ctx_, i);
                Node(list[i], index);
            }
        }
    }

    void Component(const nlohmann::json& j, int node) {
        if (!j.is_object()) ctx_.Fail("expected an object (a component)");
        if (!j.contains("type") || !j["type"].is_string()) ctx_.Fail("a component needs a string \"type\"");
        const std::string typeName = j["type"].get<std::string>();
        const ComponentType* type = TypeRegistry::Get().Find(typeName);
        if (!type) {
            PointerScope s(ctx_, "type");
            ctx_.Fail("unknown component type \"" + typeName + "\"");
        }
        if (!type->create) {
            PointerScope s(ctx_, "type");
            ctx_.Fail("component type \"" + typeName + "\" cannot be created (abstract)");
        }
        ComponentSpec spec;
        spec.type = type;
        TemplateNode& n = t_.nodes[static_cast<size_t>(node)];
        n.components.push_back(std::move(spec));
        ctx_.Nodes()[static_cast<size_t>(node)].components.push_back(type);
        // The current path is saved so that errors found later in Fields still point to this
        // component.
        pending_.push_back({node, n.components.size() - 1, &j, ctx_.PathParts()});
    }

    // Copies the sub-template's nodes to the end of the list and returns the index of its root,
    // which is the first one copied. No pending entries are made: the components arrive with the
    // values already held by the sub-template.
    int Inline(const nlohmann::json& idJson, int parent) {
        if (!idJson.is_string()) ctx_.Fail("expected a template id (string)");
        if (!ctx_.Assets()) ctx_.Fail("no asset folder to load a template from");
        std::shared_ptr<const Template> sub = ctx_.Assets()->GetTemplate(idJson.get<std::string>(), ctx_);
        const int base = static_cast<int>(t_.nodes.size());
        // Checked before copying: a parent at depth 3 taking a template 4 deep reaches level 7.
        if (DepthBelow(parent) + Depth(*sub) > kMaxObjectDepth)
            ctx_.Fail("objects nested deeper than " + std::to_string(kMaxObjectDepth) +
                      " levels (template \"" + sub->id + "\" is " + std::to_string(Depth(*sub)) + " deep)");
        for (const TemplateNode& sn : sub->nodes) {
            TemplateNode copy = sn;
            // Indices shift by the number of nodes already present: with base 5, parent 2 becomes
            // 7 and a nodeBase of 3 becomes 8. Only the sub-template's root, with its negative
            // parent, is hung under the given one.
            copy.parent = sn.parent < 0 ? parent : sn.parent + base;
            for (auto& c : copy.components) c.nodeBase += base;
            t_.nodes.push_back(copy);
            ParseContext::NodeInfo info{copy.name, copy.parent, {}};
            for (const auto& c : copy.components) info.components.push_back(c.type);
            ctx_.Nodes().push_back(std::move(info));
        }
        return base;
    }

    void Fields() {
        for (const PendingComponent& p : pending_) {
            ctx_.SetPathParts(p.path);
            // This reference stays valid through the loop because no nodes or components are added
            // during this pass.
            ComponentSpec& spec = t_.nodes[static_cast<size_t>(p.node)].components[p.specIndex];
            for (auto it = p.json->begin(); it != p.json->end(); ++it) {
                const std::string& key = it.key();
                if (key == "type") continue;
                PointerScope s(ctx_, key);
                // "type" and "enabled" are taken here and never reach FindField, so a component
                // type cannot have a settable field of either name.
                if (key == "enabled") {
                    spec.enabled = FieldTraits<bool>::Parse(it.value(), ctx_);
                    continue;
                }
                const FieldDesc* f = spec.type->FindField(key);
                if (!f) ctx_.Fail("unknown field \"" + key + "\" of " + spec.type->name);
                spec.values.emplace_back(f, f->parse(it.value(), ctx_));
            }
            // Runs after all of this component's fields are parsed, so it can judge them together.
            if (spec.type->check) spec.type->check(spec, ctx_);
        }
        ctx_.SetPathParts({});
    }

private:
    // Reads the parent's record, so the parent must have been placed already; a negative parent
    // counts as depth 0.
    int DepthBelow(int parent) const { return parent < 0 ? 0 : reach_[static_cast<size_t>(parent)].depth; }

    // One forward pass is enough because parents come first: parents -1, 0, 1, 0 give depths 1, 2,
    // 3, 2, so the result is 3.
    static int Depth(const Template& t) {
        std::vector<int> d(t.nodes.size(), 1);
        int deepest = 0;
        for (size_t i = 0; i < t.nodes.size(); ++i) {
            if (t.nodes[i].parent >= 0) d[i] = d[static_cast<size_t>(t.nodes[i].parent)] + 1;
            deepest = std::max(deepest, d[i]);
        }
        return deepest;
    }

    // Record how deep and far out node k is, from its parent's record; fails when it leaves the world.
    void Place(size_t k) {
        const TemplateNode& n = t_.nodes[k];
        const Reach up = n.parent < 0 ? Reach{} : reach_[static_cast<size_t>(n.parent)];
        Reach r;
        r.depth = up.depth + 1;
        // Rotation is ignored since it does not change a length. With the parent at distance 10
        // and scale 2, position (3, 4, 0) gives 10 + 2 * 5 = 20. This is an upper bound: offsets
        // that cancel out still add up.
        r.distance = up.distance + up.scale * glm::length(n.position);
        const glm::vec3 s = glm::abs(n.scale);
        // The largest factor by size counts: (1, -3, 2) under a scale of 2 gives 6.
        r.scale = up.scale * std::max(s.x, std::max(s.y, s.z));
        if (reach_.size() <= k) reach_.resize(k + 1);
        reach_[k] = r;
        const std::string what = "object \"" + NodePath(k) + "\"";
        if (r.scale > kMaxScale)
            ctx_.Fail(what + " is scaled " + detail::Show(r.scale) +
                      " times (scales multiply down the tree; at most " + detail::Show(kMaxScale) + ")");
        // The square root of 3 turns the half side of the world cube into the distance from its
        // centre to a corner, so an object at a corner still passes.
        if (r.distance > kWorldExtent * std::sqrt(3.0f))
            ctx_.Fail(what + " lies " + detail::Show(r.distance) + " units out (the world ends at " +
                      detail::Show(kWorldExtent) + " on each axis)");
    }

    std::string NodePath(size_t k) const {
        std::string p = t_.nodes[k].name;
        for (int a = t_.nodes[k].parent; a >= 0; a = t_.nodes[static_cast<size_t>(a)].parent)
            p = t_.nodes[static_cast<size_t>(a)].name + "/" + p;
        return p;
    }

    Template& t_;
    ParseContext& ctx_;
    std::vector<PendingComponent> pending_;
    std::vector<Reach> reach_;  // per node, filled as nodes are placed
};

}  // namespace

// Accepts only "root" and "comment" at the top level. assets may be null as long as no object
// names a template, since Inline fails without it.
std::shared_ptr<Template> Template::FromJson(const nlohmann::json& doc, const std::string& id,
                                             const std::string& file, AssetDB* assets) {
    auto t = std::make_shared<Template>();
    t->id = id;
    t->file = file;
    ParseContext ctx(file, assets);
    if (!doc.is_object()) ctx.Fail("expected an object with a \"root\"");
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "root" && it.key() != "comment") {
            PointerScope s(ctx, it.key());
            ctx.Fail("unknown field \"" + it.key() + "\"");
        }
    if (!doc.contains("root")) ctx.Fail("missing \"root\"");
    Builder b(*t, ctx);
    {
        PointerScope s(ctx, "root");
        b.Node(doc["root"], -1);
    }
    // Runs after the "root" scope has closed, because Fields sets whole paths of its own.
    b.Fields();
    return t;
}

}  // namespace rc
