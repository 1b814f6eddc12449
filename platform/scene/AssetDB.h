#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/DataError.h"
#include "platform/scene/ParseContext.h"

namespace rc {

class Template;

/// Loader of one asset kind by id; specialise for each kind (templates, materials, ...).
template <class T>
struct AssetTraits;

/// Shared, immutable assets named by id, loaded from the asset folder once and cached.
/// Ids are relative paths without extension ("templates/Ball"); a path that leaves the asset
/// folder is refused.
class AssetDB {
public:
    /// Templates may include templates this deep (a chain of "template" fields).
    static constexpr int MaxIncludeDepth = 64;

    explicit AssetDB(std::filesystem::path root);

    const std::filesystem::path& Root() const { return root_; }
    /// Full path of an asset id with an extension, checked to stay inside the asset folder;
    /// fails through ctx when the id is malformed, leaves the folder or the file is missing.
    std::filesystem::path Resolve(const std::string& id, const std::string& ext, ParseContext& ctx) const;
    /// True when the id names a file (with this extension) inside the asset folder.
    bool Exists(const std::string& id, const std::string& ext) const;
    /// Read a JSON file of the asset folder (strictly, see DataJson); fails through ctx when the
    /// file cannot be opened.
    nlohmann::json ReadJson(const std::filesystem::path& file, ParseContext& ctx) const;

    /// A template by id (loaded and validated on first use).
    std::shared_ptr<const Template> GetTemplate(const std::string& id);
    /// A template referred to from the place ctx is at; a fault inside it names that place too.
    std::shared_ptr<const Template> GetTemplate(const std::string& id, ParseContext& ctx);

    /// Any asset kind with an AssetTraits specialisation, cached by id; a fault inside the
    /// asset's file names the place ctx is at too.
    template <class T>
    std::shared_ptr<const T> Get(const std::string& id, ParseContext& ctx) {
        auto key = std::make_pair(std::type_index(typeid(T)), id);
        auto it = cache_.find(key);
        if (it != cache_.end()) return std::static_pointer_cast<const T>(it->second);
        std::shared_ptr<const T> a;
        try {
            a = AssetTraits<T>::Load(*this, id, ctx);
        } catch (const DataError& e) {
            throw Referred(e, ctx);
        }
        cache_[key] = a;
        return a;
    }
    /// Put an asset into the cache under an id (for generated assets and tests).
    template <class T>
    void Put(const std::string& id, std::shared_ptr<const T> asset) {
        cache_[std::make_pair(std::type_index(typeid(T)), id)] = std::move(asset);
    }

private:
    std::shared_ptr<const Template> LoadTemplate(const std::string& id, ParseContext& ctx);
    /// A fault met while loading an asset referred to from ctx, with that place added.
    static DataError Referred(const DataError& e, const ParseContext& ctx);

    std::filesystem::path root_;
    std::filesystem::path canonicalRoot_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> cache_;
    std::vector<std::string> loading_;  // templates being loaded, to catch cycles
};

}  // namespace rc
