/*
 * Turns asset ids into files under one root folder and loads templates from them, caching each
 * under its type and id. A template request looks in the cache, then among the loads in progress,
 * then resolves the path, reads the JSON and hands it to Template::FromJson together with this
 * database, so that an include can come back here while its includer is still loading. Faults
 * leave as exceptions, and the overload taking a ParseContext adds the referring place to them.
 */
#include "platform/scene/AssetDB.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/scene/DataJson.h"
#include "platform/scene/ParseContext.h"
#include "platform/scene/Template.h"

namespace rc {

namespace fs = std::filesystem;

AssetDB::AssetDB(fs::path root) : root_(std::move(root)) {
    std::error_code ec;
    // The root is made absolute and its links are resolved once, so that Resolve compares two
    // paths of the same form.
    canonicalRoot_ = fs::weakly_canonical(fs::absolute(root_, ec), ec);
}

namespace {
bool IdCharsOk(const std::string& id) {
    if (id.empty() || id.size() > 200) return false;
    if (id.front() == '/' || id.back() == '/') return false;
    for (char c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '/'))
            return false;
    // No empty, "." or ".." segments.
    size_t start = 0;
    // For "templates/Ball" the first pass takes "templates" and moves start to 10, and the second
    // takes "Ball" and leaves the loop. "a//b" fails on its empty middle segment.
    while (start <= id.size()) {
        size_t end = id.find('/', start);
        std::string seg = id.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}
}  // namespace

fs::path AssetDB::Resolve(const std::string& id, const std::string& ext, ParseContext& ctx) const {
    if (!IdCharsOk(id))
        ctx.Fail("asset id \"" + id +
                 "\" is not a plain relative path (path leaves the asset folder or bad characters)");
    fs::path p = root_ / (id + ext);
    std::error_code ec;
    fs::path canon = fs::weakly_canonical(fs::absolute(p, ec), ec);
    // The character check knows nothing of symbolic links, so the resolved path is compared as
    // well: a link to a place outside the root gives a relative path that begins with "..".
    auto rel = canon.lexically_relative(canonicalRoot_);
    if (rel.empty() || *rel.begin() == "..") ctx.Fail("asset \"" + id + "\": path leaves the asset folder");
    if (!fs::is_regular_file(canon, ec))
        ctx.Fail("missing asset \"" + id + "\" (no file " + p.string() + ")");
    return canon;
}

bool AssetDB::Exists(const std::string& id, const std::string& ext) const {
    if (!IdCharsOk(id)) return false;
    std::error_code ec;
    return fs::is_regular_file(root_ / (id + ext), ec);
}

nlohmann::json AssetDB::ReadJson(const fs::path& file, ParseContext& ctx) const {
    std::ifstream in(file, std::ios::binary);
    if (!in) ctx.Fail("cannot open " + file.string());
    std::stringstream ss;
    ss << in.rdbuf();
    return DataJson::Parse(ss.str(), file.string());
}

std::shared_ptr<const Template> AssetDB::GetTemplate(const std::string& id) {
    // No file refers to this template, so the context names the root folder instead.
    ParseContext ctx(root_.string(), this);
    return LoadTemplate(id, ctx);
}

std::shared_ptr<const Template> AssetDB::GetTemplate(const std::string& id, ParseContext& ctx) {
    try {
        return LoadTemplate(id, ctx);
    } catch (const DataError& e) {
        throw Referred(e, ctx);
    }
}

DataError AssetDB::Referred(const DataError& e, const ParseContext& ctx) {
    // Faults of the reference itself already name the referring file.
    if (e.File() == ctx.File()) return e;
    // Each enclosing load appends its own place as the exception unwinds, which gives the
    // nearest-first order.
    return e.ReferredFrom(ctx.File(), ctx.Pointer());
}

std::shared_ptr<const Template> AssetDB::LoadTemplate(const std::string& id, ParseContext& ctx) {
    auto key = std::make_pair(std::type_index(typeid(Template)), id);
    auto it = cache_.find(key);
    if (it != cache_.end()) return std::static_pointer_cast<const Template>(it->second);
    // A finished template was already served from the cache, so an id found here is still being
    // loaded. If A includes B and B includes A, the list holds A and B when A is asked for again.
    if (std::find(loading_.begin(), loading_.end(), id) != loading_.end())
        ctx.Fail("template \"" + id + "\" includes itself");
    if (loading_.size() >= static_cast<size_t>(MaxIncludeDepth))
        ctx.Fail("templates include each other more than " + std::to_string(MaxIncludeDepth) + " deep");
    fs::path file = Resolve(id, ".json", ctx);
    loading_.push_back(id);
    // Pops the id on every way out, exceptions included; otherwise a template that failed once
    // would look like a cycle on the next request.
    struct PopGuard {
        std::vector<std::string>& v;
        ~PopGuard() { v.pop_back(); }
    } guard{loading_};
    nlohmann::json doc = ReadJson(file, ctx);
    std::shared_ptr<const Template> t = Template::FromJson(doc, id, file.string(), this);
    // Reached only when parsing succeeded, so a failed load caches nothing and a later request
    // reads the file again.
    cache_[key] = t;
    return t;
}

}  // namespace rc
