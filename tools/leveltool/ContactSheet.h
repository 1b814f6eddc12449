#pragma once
#include <string>

namespace rc::leveltool {

/// Write the level's first frame, rendered offscreen, to a PNG; returns the error or "".
std::string WriteThumbnail(const std::string& dataDir, int level, const std::string& out);

/// Write every level's first frame on one contact sheet, each with its name, target and
/// difficulty (the share of straight strokes that win); returns the error or "".
std::string WriteContactSheet(const std::string& dataDir, const std::string& out, int jobs);

}  // namespace rc::leveltool
