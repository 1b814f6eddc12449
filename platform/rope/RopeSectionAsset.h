#pragma once
#include <memory>
#include <string>

#include "platform/rope/RopeSection.h"
#include "platform/scene/AssetDB.h"

namespace rc {

/// Loads cross-section assets (see RopeSection) by id from the asset folder.
template <>
struct AssetTraits<RopeSection> {
    /// Read sections/<id>.json.
    static std::shared_ptr<const RopeSection> Load(AssetDB& db, const std::string& id, ParseContext& ctx);
    /// The asset id a section was loaded under.
    static std::string IdOf(const RopeSection& s) { return s.id; }
};

}  // namespace rc
