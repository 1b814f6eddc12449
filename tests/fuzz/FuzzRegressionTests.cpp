// Inputs the fuzzers once crashed on, and their seeds, replayed through the same entry points:
// each must load or fail with a data error, never crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzEntries.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;

// Replays stored byte files through the same entry points that the fuzzers call, one parameterised
// test per target. For a target, the regression inputs and then the seeds are gathered in sorted
// order, and each file is read whole and passed to the entry function. An input listed as open may
// throw and is only reported, while for the others an escaping exception fails the test. The
// target's name is also its folder name under regressions and seeds, so the two must stay the
// same.
struct Target {
    const char* name;
    void (*entry)(const uint8_t*, size_t);
};

const Target kTargets[] = {
    {"template", &fuzz::LoadTemplate},
    {"prefs", &fuzz::LoadPrefs},
    {"input", &fuzz::LoadScriptedInput},
    {"materials", &fuzz::LoadMaterials},
};

std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    // With an error code, a missing folder gives an empty range and no exception, so a target
    // without regressions simply adds no files.
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file()) out.push_back(e.path());
    // Directory order is unspecified; sorting makes each run replay the files in the same order.
    std::sort(out.begin(), out.end());
    return out;
}

/// Stored inputs listed in regressions/OPEN ("target/file"): known to crash until their loader
/// is fixed.
std::vector<std::string> OpenCases(const fs::path& root) {
    std::vector<std::string> out;
    // If the list cannot be opened, no line is read and every input is held to the strict rule.
    std::ifstream in(root / "regressions" / "OPEN");
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') out.push_back(line);
    return out;
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, StoredInputsLoadOrFailCleanly) {
    const fs::path root = ROLLCUP_FUZZ_DIR;
    std::vector<fs::path> files = FilesIn(root / "regressions" / GetParam().name);
    const std::vector<fs::path> seeds = FilesIn(root / "seeds" / GetParam().name);
    // Also catches a wrong folder name, which would otherwise replay nothing and pass.
    ASSERT_FALSE(seeds.empty()) << "every target has hand-made seeds";
    files.insert(files.end(), seeds.begin(), seeds.end());
    const std::vector<std::string> open = OpenCases(root);
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        std::ifstream in(f, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        // Built as "target/file" to match the lines of the open list exactly.
        const std::string name = std::string(GetParam().name) + "/" + f.filename().string();
        if (std::find(open.begin(), open.end(), name) == open.end()) {
            GetParam().entry(data, bytes.size());
            continue;
        }
        try {
            GetParam().entry(data, bytes.size());
            std::printf("%s loads cleanly now: take it off regressions/OPEN\n", name.c_str());
        } catch (const std::exception& e) {
            std::printf("%s still open: %s\n", name.c_str(), e.what());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rc::test
