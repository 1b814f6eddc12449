#include "tools/leveltool/LevelTool.h"

#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "platform/app/Engine.h"
#include "platform/scene/DataError.h"
#include "platform/scene/FieldTraits.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeRegistry.h"

namespace rc::leveltool {

namespace fs = std::filesystem;

std::vector<std::string> ValidateAll(const fs::path& dataDir) {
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

// Write an instance's field values back into the raw JSON of the file, node by node. Nested
// template instances contribute their own components and children first; the file's own
// entries come after them.
void WriteBack(nlohmann::ordered_json& node, SceneObject& obj, AssetDB& db) {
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
            const Component* proto = PrototypeOf(&c.Type());
            for (const FieldDesc& f : c.Type().fields) {
                nlohmann::json now = f.dump(c);
                const bool differs = !proto || now != f.dump(*proto);
                if (comps[i].contains(f.name) || differs) comps[i][f.name] = nlohmann::ordered_json::parse(now.dump());
            }
        }
    }
    if (node.contains("children")) {
        auto& kids = node["children"];
        for (size_t i = 0; i < kids.size(); ++i) {
            if (childBase + i >= obj.Children().size()) break;
            WriteBack(kids[i], *obj.Children()[childBase + i], db);
        }
    }
}

}  // namespace

std::string RunSetup(const fs::path& dataDir, const std::string& id, const std::vector<std::string>& operations) {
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
        DumpRoot::Current() = root;
        WriteBack(doc["root"], *root, engine.Assets());
        DumpRoot::Current() = nullptr;
        const std::string tmp = tmpl->file + ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out << doc.dump(2) << "\n";
            if (!out) return "cannot write " + tmp;
        }
        fs::rename(tmp, tmpl->file);
        return "";
    } catch (const DataError& e) {
        DumpRoot::Current() = nullptr;
        return e.what();
    } catch (const std::exception& e) {
        DumpRoot::Current() = nullptr;
        return id + ": " + e.what();
    }
}

}  // namespace rc::leveltool
