#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/DataError.h"

namespace rc {

class AssetDB;
class ComponentType;
class SceneObject;

/// State while a data file is read: where we are (file, JSON pointer) for error messages,
/// the asset database, and the template's node table for resolving reference paths.
class ParseContext {
public:
    struct NodeInfo {
        std::string name;
        int parent;
        std::vector<const ComponentType*> components;
    };

    ParseContext(std::string file, AssetDB* assets) : file_(std::move(file)), assets_(assets) {}

    const std::string& File() const { return file_; }
    AssetDB* Assets() const { return assets_; }
    /// The JSON pointer of the value being read ("/root/children/0/...").
    std::string Pointer() const;
    /// Throw a DataError naming the file, the current pointer and the problem.
    [[noreturn]] void Fail(const std::string& problem) const;

    /// Enter an object key or array index for error positions (pair with Pop).
    void Push(const std::string& key) { path_.push_back(key); }
    void Push(size_t index) { path_.push_back(std::to_string(index)); }
    void Pop() { path_.pop_back(); }
    /// The current pointer as parts (to come back to a place later).
    const std::vector<std::string>& PathParts() const { return path_; }
    void SetPathParts(std::vector<std::string> parts) { path_ = std::move(parts); }

    /// Template nodes known while fields are read (node 0 is the root).
    std::vector<NodeInfo>& Nodes() { return nodes_; }
    /// Resolve a reference path ("." for the root, "A/B" from the root) to a node index, or fail.
    int ResolveNodePath(const std::string& path);
    /// Index of the first component on a node whose prototype passes the test, or -1.
    template <class Pred>
    bool NodeHas(int node, Pred&& pred) const {
        for (const ComponentType* t : nodes_[node].components)
            if (pred(t)) return true;
        return false;
    }

private:
    std::string file_;
    AssetDB* assets_;
    std::vector<std::string> path_;
    std::vector<NodeInfo> nodes_;
};

/// RAII helper for ParseContext::Push/Pop.
class PointerScope {
public:
    template <class K>
    PointerScope(ParseContext& ctx, const K& key) : ctx_(ctx) {
        ctx_.Push(key);
    }
    ~PointerScope() { ctx_.Pop(); }

private:
    ParseContext& ctx_;
};

/// State while a parsed template is applied to fresh objects: node index -> new object.
class InstantiateContext {
public:
    std::vector<SceneObject*> objects;
    int nodeBase = 0;
    /// The new object for a node index of the current component's template (nullptr for -1).
    SceneObject* Object(int node) const {
        if (node < 0) return nullptr;
        return objects[static_cast<size_t>(nodeBase + node)];
    }
};

}  // namespace rc
