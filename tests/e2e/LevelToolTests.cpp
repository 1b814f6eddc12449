// The level tool on a copy of the data: validation and the attachable set-up rewrite.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/GameTestContext.h"
#include "tools/leveltool/LevelTool.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;

// The tests call the level tool's functions directly, or start its executable and check the exit
// status and output. Those that write work in a temporary directory, so the built assets stay as
// they are. The checks on rewritten shipped levels edit a second copy of the document in memory by
// hand and compare its dump with the file as text, so key order, number formatting and the final
// newline all count. Files are read in binary mode for that comparison, to keep every byte as
// stored.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The first line where two texts differ, for a readable failure.
std::string FirstDifference(const std::string& got, const std::string& want) {
    std::istringstream a(got), b(want);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool ea = !std::getline(a, la), eb = !std::getline(b, lb);
        // Reading by line drops the line ends, so a difference in the final newline alone arrives
        // here. The callers therefore compare the whole strings and use this function only for the
        // message.
        if (ea && eb) return "no difference";
        if (ea || eb || la != lb)
            return "line " + std::to_string(line) + ": got \"" + (ea ? "<end>" : la) + "\", want \"" +
                   (eb ? "<end>" : lb) + "\"";
    }
}

// The component of a type in a node's component list.
nlohmann::ordered_json& ComponentOf(nlohmann::ordered_json& node, const std::string& type) {
    // Returns a reference into the document, so callers can edit the component in place. It holds
    // only until the list gains or loses an element.
    for (auto& c : node["components"])
        if (c["type"] == type) return c;
    // A missing type throws, which fails the test on the spot, as there is nothing to refer to.
    throw std::runtime_error("no " + type);
}

TEST(LevelTool, ShippedDataIsValid) {
    EXPECT_TRUE(leveltool::ValidateAll(GameTestContext::BuildAssetDir()).empty());
}

// Runs the level tool as its own process: only what the tool registers itself is known there.
struct ToolRun {
    // The exit code, or -1 when the tool could not be started or was ended by a signal.
    int status;
    std::string out;
};
// Standard error is merged into the output, so a failure message shows up in `out`. The pipe is
// read to its end before it is closed, since closing early could cut the tool off while it is
// still writing.
ToolRun RunTool(const std::string& args) {
    const std::string cmd =
        std::string(ROLLCUP_BINARY_DIR) + "/tools/leveltool/rollcup_leveltool " + args + " 2>&1";
    ToolRun r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) r.out.append(buf.data(), n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Every component type named in a data document's component lists.
void CollectComponentTypes(const nlohmann::json& j, std::set<std::string>& out) {
    if (j.is_object()) {
        // The type checks let the walk pass over a "components" key that holds something else.
        if (auto it = j.find("components"); it != j.end() && it->is_array())
            for (const auto& c : *it)
                if (c.is_object() && c.contains("type") && c["type"].is_string()) out.insert(c["type"]);
        // Descends into every value, not only "children", so nodes are found at any depth. The set
        // keeps one entry for a type used many times.
        for (const auto& [k, v] : j.items()) CollectComponentTypes(v, out);
    } else if (j.is_array()) {
        for (const auto& v : j) CollectComponentTypes(v, out);
    }
}

TEST(LevelTool, KnowsEveryComponentTypeTheShippedDataUsesInItsOwnProcess) {
    const fs::path data = GameTestContext::BuildAssetDir();
    std::set<std::string> used;
    for (const auto& e : fs::recursive_directory_iterator(data))
        if (e.is_regular_file() && e.path().extension() == ".json") {
            std::ifstream in(e.path());
            CollectComponentTypes(nlohmann::json::parse(in), used);
        }
    ASSERT_GT(used.size(), 30u);  // the walk found the scenes, templates and levels
    const ToolRun types = RunTool("--data " + data.string() + " types");
    ASSERT_EQ(types.status, 0) << types.out;
    // The closing backtick makes the match exact: without it, "Rope" would be found inside
    // "RopeCollider".
    for (const auto& name : used) EXPECT_NE(types.out.find("- `" + name + "`"), std::string::npos) << name;
    const ToolRun validate = RunTool("--data " + data.string() + " validate");
    EXPECT_EQ(validate.status, 0) << validate.out;
}

TEST(LevelTool, SetUpAttachableStoresItsResultsInTheFile) {
    TempDir data;
    fs::copy(GameTestContext::BuildAssetDir(), data.Path(), fs::copy_options::recursive);
    {
        // The inner block closes the stream, so the file is complete on disk before the set-up
        // reads it.
        std::ofstream(data.Path() / "levels/Peg.json") << R"({"root": {"name": "Peg", "children": [
            {"name": "Box", "components": [{"type": "BoxCollider"}, {"type": "RopeAttachable", "Mass": 3}]}]}})";
    }
    {
        const Status set = leveltool::RunSetup(data.Path(), "levels/Peg", {"SetUpAttachable"});
        ASSERT_TRUE(set) << set.error();
    }
    std::ifstream in(data.Path() / "levels/Peg.json");
    nlohmann::json doc = nlohmann::json::parse(in);
    const auto& comps = doc["root"]["children"][0]["components"];
    std::vector<std::string> types;
    for (const auto& c : comps) types.push_back(c["type"]);
    EXPECT_NE(std::find(types.begin(), types.end(), "Rigidbody"), types.end());
    EXPECT_NE(std::find(types.begin(), types.end(), "RopeCollider"), types.end());
    // The box had two components, so index 1 is still the attachable only if the set-up adds its
    // own after them.
    const auto& att = comps[1];
    EXPECT_EQ(att["isSetUp"], true);
    // References are stored as paths below the root, without the root's own name: "Box", not
    // "Peg/Box".
    EXPECT_EQ(att["rb"], "Box");
    EXPECT_EQ(att["Mass"], 3);
    // The rewritten file loads again, and a second set-up changes nothing.
    EXPECT_TRUE(leveltool::ValidateAll(data.Path()).empty());
    {
        const Status set = leveltool::RunSetup(data.Path(), "levels/Peg", {"SetUpAttachable"});
        ASSERT_TRUE(set) << set.error();
    }
    std::ifstream in2(data.Path() / "levels/Peg.json");
    // This plain JSON type compares members by value, regardless of the key order in the file.
    EXPECT_EQ(nlohmann::json::parse(in2), doc);
}

TEST(LevelTool, SetUpOfAMissingOrBrokenTemplateFailsNamingItAndWritesNothing) {
    TempDir data;
    fs::create_directories(data.Path() / "levels");
    const std::string broken = R"({"root": {"name": "Peg", "components": [{"type": "NoSuchType"}]}})";
    std::ofstream(data.Path() / "levels/Broken.json") << broken;
    // The two ids fail for different reasons: one has no file, the other has a file with a
    // component type that is not registered.
    for (const char* id : {"levels/Missing", "levels/Broken"}) {
        SCOPED_TRACE(id);
        const Status set = leveltool::RunSetup(data.Path(), id, {"SetUpAttachable"});
        EXPECT_FALSE(set);
        EXPECT_NE(set.error().find(id), std::string::npos) << set.error();
    }
    EXPECT_EQ(ReadText(data.Path() / "levels/Broken.json"), broken);
}

TEST(LevelTool, SetUpOfAShippedLevelChangesOnlyWhatItSetsUp) {
    TempDir data;
    fs::copy(GameTestContext::BuildAssetDir(), data.Path(), fs::copy_options::recursive);
    const fs::path file = data.Path() / "levels/Level_05.json";
    // The shipped level with its plank not set up yet, weights that are no whole numbers, and
    // a hand-typed value with more digits than a float keeps.
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(ReadText(file));
    nlohmann::ordered_json* plank = nullptr;
    for (auto& child : doc["root"]["children"])
        if (child["name"] == "Plank") plank = &child;
    ASSERT_TRUE(plank);
    auto& comps = (*plank)["components"];
    for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i]["type"] == "RopeCollider") comps.erase(i);
    // Taken after the erase above, which moves the later components and would leave an earlier
    // reference on the wrong one.
    auto& attachable = ComponentOf(*plank, "RopeAttachable");
    for (const char* k : {"rb", "MainCollider", "mySimColliders", "isSetUp"}) attachable.erase(k);
    // 0.3 has no exact float: widened back to double it would print as 0.30000001192092896, so the
    // text comparison catches a weight written that way.
    attachable["Mass"] = 0.3;
    attachable["Drag"] = 0.05;
    for (auto& child : doc["root"]["children"])
        if (child["name"] == "Hints") ComponentOf(child, "LevelHinter")["PerPointDuration"] = 0.050000001;
    // Written with the same indent and final newline as the expected text below, so the set-up's
    // own changes are all that can differ.
    std::ofstream(file, std::ios::binary) << doc.dump(2) << "\n";

    {
        const Status set = leveltool::RunSetup(data.Path(), "levels/Level_05", {"SetUpAttachable"});
        ASSERT_TRUE(set) << set.error();
    }

    // Exactly the set-up's results are added; every other value, numbers included, reads as
    // it was written, and the weights handed to the body are written as short as they read.
    ComponentOf(*plank, "Rigidbody")["Mass"] = 0.3;
    ComponentOf(*plank, "Rigidbody")["Drag"] = 0.05;
    attachable["rb"] = "Plank";
    attachable["MainCollider"] = "Plank";
    attachable["mySimColliders"] = {"Plank"};
    attachable["isSetUp"] = true;
    // The push comes last because it may move the list's elements, after which `attachable` must
    // not be used.
    comps.push_back({{"type", "RopeCollider"}});
    const std::string got = ReadText(file), want = doc.dump(2) + "\n";
    // A plain truth check keeps the failure to the first differing line instead of printing two
    // whole level files.
    EXPECT_TRUE(got == want) << FirstDifference(got, want);
}

TEST(LevelTool, ANewHintLineGoesFirstUnderTheHinterAndIsListedOnce) {
    TempDir data;
    fs::copy(GameTestContext::BuildAssetDir(), data.Path(), fs::copy_options::recursive);
    const fs::path file = data.Path() / "levels/Level_01.json";
    nlohmann::ordered_json want = nlohmann::ordered_json::parse(ReadText(file));
    nlohmann::ordered_json* hints = nullptr;
    for (auto& child : want["root"]["children"])
        if (child["name"] == "Hints") hints = &child;
    ASSERT_TRUE(hints);

    // The expected document carries over from run to run, so the second run must also leave the
    // first one's line in place.
    for (int run = 1; run <= 2; ++run) {
        const Status set = leveltool::RunSetup(data.Path(), "levels/Level_01", {"SpawnNewRopeHintDrawer"});
        ASSERT_TRUE(set) << set.error();
        const std::string name = "Hint Drawer " + std::to_string(run);
        auto& kids = (*hints)["children"];
        // New lines go to the front of the children but to the end of the hinter's list: after two
        // runs the children start with 2, 1 while the list ends with 1, 2.
        kids.insert(kids.begin(),
                    nlohmann::ordered_json{{"name", name}, {"components", {{{"type", "HintDrawer"}}}}});
        ComponentOf(*hints, "LevelHinter")["HintDrawerPerRope"].push_back("Hints/" + name);
        const std::string got = ReadText(file), expected = want.dump(2) + "\n";
        EXPECT_TRUE(got == expected) << "run " << run << ": " << FirstDifference(got, expected);
    }
    EXPECT_TRUE(leveltool::ValidateAll(data.Path()).empty());
}

TEST(LevelTool, SetupWithoutATemplateIdSaysWhatIsMissing) {
    // The id is missing both with and without an operation given, and the answer has to be the
    // same.
    for (const char* args : {"setup", "setup --op SetUpAttachable"}) {
        const std::string cmd =
            std::string(ROLLCUP_BINARY_DIR) + "/tools/leveltool/rollcup_leveltool " + args + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_TRUE(p);
        std::string out;
        std::array<char, 4096> buf;
        for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
        const int st = pclose(p);
        // Exactly 2 is required, so a crash or another failure code does not pass for the usage
        // message.
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 2) << args;
        EXPECT_NE(out.find("setup needs the id of the template"), std::string::npos) << args << "\n" << out;
        EXPECT_NE(out.find("Usage: rollcup_leveltool"), std::string::npos) << args;
    }
}

}  // namespace
}  // namespace rc::test
