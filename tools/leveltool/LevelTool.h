#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Result.h"

namespace rc::leveltool {

/// Load every scene, template and level under the asset folder; returns the errors found.
std::vector<std::string> ValidateAll(const std::filesystem::path& dataDir);
/// Markdown list of every registered component type with its fields and operations.
std::string DescribeTypes();
/// Run the edit-time set-ups on a template (OnValidate of every component, then each named
/// operation on every component that has it) and rewrite its file formatted; fails with the
/// data error or the file that could not be written.
Status RunSetup(const std::filesystem::path& dataDir, const std::string& id,
                const std::vector<std::string>& operations);

}  // namespace rc::leveltool
