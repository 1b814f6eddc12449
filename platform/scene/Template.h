#pragma once
#include <any>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

namespace rc {

class ComponentType;
struct FieldDesc;
class AssetDB;
class ParseContext;

/// One component of a template node: its type and its parsed field values.
struct ComponentSpec {
    const ComponentType* type = nullptr;
    bool enabled = true;
    int nodeBase = 0;  // offset of the template this spec came from (nested templates)
    std::vector<std::pair<const FieldDesc*, std::any>> values;

    /// The parsed value of a field given in data, or nullptr when the data leaves it out.
    template <class P>
    const P* Find(const std::string& field) const;
};

/// One object of a template, in pre-order; node 0 is the root.
struct TemplateNode {
    std::string name;
    bool active = true;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    int parent = -1;
    std::vector<ComponentSpec> components;
};

/// A prototype object tree loaded once from JSON; Scene::Instantiate clones it, remapping
/// every reference that points inside it to the new objects.
class Template {
public:
    std::string id;
    std::string file;
    std::vector<TemplateNode> nodes;

    const TemplateNode& Root() const { return nodes.front(); }
    /// Read a template from JSON text already parsed (for tests and tools).
    static std::shared_ptr<Template> FromJson(const nlohmann::json& doc, const std::string& id,
                                              const std::string& file, AssetDB* assets);
};

bool FieldNamed(const FieldDesc* f, const std::string& name);

template <class P>
const P* ComponentSpec::Find(const std::string& field) const {
    for (const auto& [f, v] : values)
        if (FieldNamed(f, field)) return std::any_cast<P>(&v);
    return nullptr;
}

}  // namespace rc
