#include "tools/leveltool/LevelTool.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "game/GameTypes.h"
#include "platform/app/Engine.h"
#include "platform/app/PlatformTypes.h"
#include "platform/scene/DataError.h"
#include "platform/scene/FieldTraits.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeRegistry.h"

namespace rc::leveltool {

namespace fs = std::filesystem;

namespace {
// Every command reads data that may name any component type of the game.
void RegisterAllTypes() {
    RegisterPlatformTypes();
    RegisterGameTypes();
}
}  // namespace

std::vector<std::string> ValidateAll(const fs::path& dataDir) {
    RegisterAllTypes();
    std::vector<std::string> errors;
    // A broken file is met again from every file that refers to it: report each fault once.
    std::set<std::tuple<std::string, std::string, std::string>> seen;
    auto report = [&](const DataError& e) {
        if (seen.insert({e.File(), e.Pointer(), e.Problem()}).second) errors.push_back(e.what());
    };
    AssetDB db(dataDir);
    for (const char* folder : {"scenes", "templates", "levels"}) {
        std::error_code ec;
        if (!fs::is_directory(dataDir / folder, ec)) continue;
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(dataDir / folder, ec))
            if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::string id = fs::relative(f, dataDir).replace_extension().generic_string();
            try {
                db.GetTemplate(id);
            } catch (const DataError& e) {
                report(e);
            }
        }
    }
    return errors;
}

std::string DescribeTypes() {
    RegisterAllTypes();
    std::ostringstream out;
    for (const ComponentType* t : TypeRegistry::Get().All()) {
        if (t->name.rfind("Test", 0) == 0 || t->name.rfind("Bench", 0) == 0) continue;
        out << "- `" << t->name << "`";
        if (!t->fields.empty()) {
            out << ": ";
            for (size_t i = 0; i < t->fields.size(); ++i)
                out << (i ? ", " : "") << "`" << t->fields[i].name << "` (" << t->fields[i].typeName << ")";
        }
        if (!t->ops.empty()) {
            out << "; operations: ";
            for (size_t i = 0; i < t->ops.size(); ++i) out << (i ? ", " : "") << "`" << t->ops[i].name << "`";
        }
        out << "\n";
    }
    return out.str();
}

namespace {

// Field values of every component of a tree, and the tree's objects, as they were before the
// set-ups ran.
struct FieldSnapshot {
    std::map<const Component*, std::vector<nlohmann::json>> fields;
    std::set<const SceneObject*> objects;
    auto find(const Component* c) const { return fields.find(c); }
    auto end() const { return fields.end(); }
};

void CollectObjects(const SceneObject& o, std::set<const SceneObject*>& out) {
    out.insert(&o);
    for (const SceneObject* child : o.Children()) CollectObjects(*child, out);
}

FieldSnapshot TakeSnapshot(const SceneObject& root, const std::vector<Component*>& components) {
    FieldSnapshot out;
    for (const Component* c : components) {
        auto& values = out.fields[c];
        for (const FieldDesc& f : c->Type().fields) values.push_back(f.dump(*c));
    }
    CollectObjects(root, out.objects);
    return out;
}

// Every number of a field value is a float widened to a double; write each as the shortest
// decimal that reads back as the same float ("0.05", not "0.05000000074505806"), and a whole
// number without a fraction ("1", not "1.0"), as a person would write them.
nlohmann::ordered_json ShortestFloats(const nlohmann::json& v) {
    if (v.is_array()) {
        nlohmann::ordered_json a = nlohmann::ordered_json::array();
        for (const auto& x : v) a.push_back(ShortestFloats(x));
        return a;
    }
    if (v.is_object()) {
        nlohmann::ordered_json o = nlohmann::ordered_json::object();
        for (auto it = v.begin(); it != v.end(); ++it) o[it.key()] = ShortestFloats(it.value());
        return o;
    }
    if (!v.is_number_float()) return nlohmann::ordered_json::parse(v.dump());
    const float f = static_cast<float>(v.get<double>());
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, f);
    if (res.ec != std::errc()) return v.get<double>();
    const std::string text(buf, res.ptr);
    const bool whole = text.find_first_of(".eni") == std::string::npos && text != "-0";
    if (whole) return std::strtoll(text.c_str(), nullptr, 10);
    return std::strtod(text.c_str(), nullptr);
}

// A node for an object that a set-up created: its name, placement, components with the fields
// that differ from their type's defaults, and its children.
nlohmann::ordered_json NewNode(const SceneObject& obj) {
    nlohmann::ordered_json node = {{"name", obj.Name()}};
    if (!obj.ActiveSelf()) node["active"] = false;
    const Transform& t = obj.GetTransform();
    if (t.LocalPosition() != glm::vec3(0.0f))
        node["position"] = ShortestFloats(FieldTraits<glm::vec3>::Dump(t.LocalPosition()));
    if (t.LocalRotation() != glm::quat(1, 0, 0, 0))
        node["rotation"] = ShortestFloats(FieldTraits<glm::quat>::Dump(t.LocalRotation()));
    if (t.LocalScale() != glm::vec3(1.0f))
        node["scale"] = ShortestFloats(FieldTraits<glm::vec3>::Dump(t.LocalScale()));
    if (!obj.Components().empty()) {
        node["components"] = nlohmann::ordered_json::array();
        for (const auto& c : obj.Components()) {
            nlohmann::ordered_json comp = {{"type", c->Type().name}};
            const Component* proto = PrototypeOf(&c->Type());
            for (const FieldDesc& f : c->Type().fields) {
                const nlohmann::json now = f.dump(*c);
                if (!proto || now != f.dump(*proto)) comp[f.name] = ShortestFloats(now);
            }
            node["components"].push_back(comp);
        }
    }
    if (!obj.Children().empty()) {
        node["children"] = nlohmann::ordered_json::array();
        for (const SceneObject* child : obj.Children()) node["children"].push_back(NewNode(*child));
    }
    return node;
}

// Write what the set-ups changed back into the raw JSON of the file, node by node; every other
// value stays as the file has it. Nested template instances contribute their own components
// and children first; the file's own entries come after them. Objects a set-up created are
// written in their place among their siblings.
void WriteBack(nlohmann::ordered_json& node, SceneObject& obj, AssetDB& db, const FieldSnapshot& before) {
    size_t compBase = 0, childBase = 0;
    if (node.contains("template") && node["template"].is_string()) {
        auto sub = db.GetTemplate(node["template"].get<std::string>());
        compBase = sub->Root().components.size();
        for (const auto& n : sub->nodes)
            if (n.parent == 0) ++childBase;
    }
    // Components the set-up added to this object are appended to its list.
    const size_t listed = node.contains("components") ? node["components"].size() : 0;
    if (obj.Components().size() > compBase + listed) {
        if (!node.contains("components")) node["components"] = nlohmann::ordered_json::array();
        for (size_t i = compBase + listed; i < obj.Components().size(); ++i)
            node["components"].push_back({{"type", obj.Components()[i]->Type().name}});
    }
    if (node.contains("components")) {
        auto& comps = node["components"];
        for (size_t i = 0; i < comps.size(); ++i) {
            if (compBase + i >= obj.Components().size()) break;
            Component& c = *obj.Components()[compBase + i];
            const auto old = before.find(&c);
            // A component the set-up added has no earlier values: what differs from the type's
            // defaults is written.
            const Component* proto = old == before.end() ? PrototypeOf(&c.Type()) : nullptr;
            const auto& fields = c.Type().fields;
            for (size_t k = 0; k < fields.size(); ++k) {
                const FieldDesc& f = fields[k];
                const nlohmann::json now = f.dump(c);
                const bool changed =
                    old != before.end() ? now != old->second[k] : !proto || now != f.dump(*proto);
                if (changed) comps[i][f.name] = ShortestFloats(now);
            }
        }
    }
    const auto& children = obj.Children();
    bool created = false;
    for (size_t i = childBase; i < children.size(); ++i) created |= !before.objects.count(children[i]);
    if (created) {
        // The file's children keep their order among themselves; new ones go where they are now.
        const nlohmann::ordered_json old =
            node.contains("children") ? node["children"] : nlohmann::ordered_json::array();
        nlohmann::ordered_json kids = nlohmann::ordered_json::array();
        size_t next = 0;
        for (size_t i = childBase; i < children.size(); ++i) {
            if (!before.objects.count(children[i])) {
                kids.push_back(NewNode(*children[i]));
            } else if (next < old.size()) {
                nlohmann::ordered_json kid = old[next++];
                WriteBack(kid, *children[i], db, before);
                kids.push_back(kid);
            }
        }
        node["children"] = kids;
    } else if (node.contains("children")) {
        auto& kids = node["children"];
        for (size_t i = 0; i < kids.size(); ++i) {
            if (childBase + i >= children.size()) break;
            WriteBack(kids[i], *children[childBase + i], db, before);
        }
    }
}

}  // namespace

Status RunSetup(const fs::path& dataDir, const std::string& id, const std::vector<std::string>& operations) {
    RegisterAllTypes();
    try {
        EngineOptions eo;
        eo.dataDir = dataDir;
        Engine engine(eo);
        auto tmpl = engine.Assets().GetTemplate(id);
        // Edit time: the tree is built under an inactive holder, so no run-time hook (Awake,
        // OnEnable) touches the values that go back into the file.
        SceneObject* holder = engine.GetScene().CreateObject("[edit]");
        holder->SetActive(false);
        SceneObject* root = engine.GetScene().Instantiate(*tmpl, holder);
        auto all = root->GetComponentsInChildren<Component>(true);
        engine.GetScene().SetDataPathRoot(root);
        const FieldSnapshot before = TakeSnapshot(*root, all);
        engine.GetScene().SetDataPathRoot(nullptr);
        for (Component* c : all) c->OnValidate();
        for (const std::string& op : operations)
            for (Component* c : all)
                if (const OpDesc* d = c->Type().FindOp(op)) d->invoke(*c);
        // The set-up's results count as an edit, as they would in an editor.
        for (Component* c : root->GetComponentsInChildren<Component>(true)) c->OnValidate();

        std::ifstream in(tmpl->file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        nlohmann::ordered_json doc = nlohmann::ordered_json::parse(ss.str());
        engine.GetScene().SetDataPathRoot(root);
        WriteBack(doc["root"], *root, engine.Assets(), before);
        engine.GetScene().SetDataPathRoot(nullptr);
        const std::string tmp = tmpl->file + ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out << doc.dump(2) << "\n";
            if (!out) return Fail("cannot write " + tmp);
        }
        fs::rename(tmp, tmpl->file);
        return {};
    } catch (const DataError& e) {
        return Fail(e.what());
    } catch (const std::exception& e) {
        return Fail(id + ": " + e.what());
    }
}

}  // namespace rc::leveltool
