#pragma once
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace rc {

/// Strict JSON reading for data files. Every failure is a DataError naming the file: syntax
/// errors (with line and column), numbers out of range, duplicate keys and nesting deeper than
/// MaxDepth, the last three with the JSON pointer of the value.
class DataJson {
public:
    /// Objects and arrays may nest this deep; deeper input is refused before anything recurses.
    static constexpr int MaxDepth = 256;

    /// Parse text read from `file` (the name is only used in errors).
    static nlohmann::json Parse(const std::string& text, const std::string& file);
    /// Read and parse a file.
    static nlohmann::json Read(const std::filesystem::path& file);
};

}  // namespace rc
