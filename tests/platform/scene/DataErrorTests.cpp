/*
 * Writes small JSON files into a temporary folder, loads them through an AssetDB and checks the
 * outcome. Bad input has to raise a DataError whose file, JSON pointer and problem text lead to
 * the fault. A table of bad documents drives one parameterised test; the tests after it cover
 * nesting limits, faults in referred files with their chain of referrers, and a nested template
 * that loads and is instantiated.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TestComponents.h"
#include "platform/scene/AssetDB.h"
#include "platform/scene/DataError.h"
#include "platform/scene/Template.h"
#include "support/GameTestContext.h"

namespace rc::test {
namespace {

// An output stream creates a file but not its folders, so those come first. The temporary stream
// is destroyed at the end of its statement, which flushes and closes the file before a loader
// opens it.
void Write(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// The pointer has to match whole, the problem only as a substring. The label also becomes the
// test's name, so labels must stay distinct once all but letters and digits are dropped.
struct BadCase {
    std::string what;
    std::string json;
    std::string pointer;
    std::string problem;
};

// GoogleTest finds this function by argument-dependent lookup and shows the label in place of the
// row's contents.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.what;
}

// A root with `levels` objects nested below each other, then the leaf; `pointer` gets the leaf's pointer.
std::string NestedChildren(int levels, std::string* pointer = nullptr,
                           const std::string& leaf = R"({"name": "leaf"})") {
    // The outermost object sits at /root itself, so only later levels add to the pointer. With
    // levels = 2 there are three objects, n, n and the leaf, and the leaf's pointer is
    // /root/children/0/children/0.
    std::string open, close, p = "/root";
    for (int i = 0; i < levels; ++i) {
        open += R"({"name": "n", "children": [)";
        close += "]}";
        if (i > 0) p += "/children/0";
    }
    if (pointer) *pointer = p + "/children/0";
    return R"({"root": )" + open + leaf + close + "}";
}

std::string PointerOfNested(int levels) {
    std::string p;
    NestedChildren(levels, &p);
    return p;
}

class DataErrors : public ::testing::TestWithParam<BadCase> {
protected:
    // Several rows expect errors about the fields and references of TestProbe. Were the type not
    // registered, they would stop earlier, at the unknown component type.
    void SetUp() override { RegisterTypes<Probe>(); }
};

TEST_P(DataErrors, NameTheFileThePointerAndTheProblem) {
    const BadCase& c = GetParam();
    TempDir dir;
    Write(dir.Path() / "templates/Good.json", R"({"root": {"name": "G"}})");
    Write(dir.Path() / "templates/Bad.json", c.json);
    AssetDB db(dir.Path());
    try {
        db.GetTemplate("templates/Bad");
        FAIL() << c.what << ": no error";
    } catch (const DataError& e) {
        EXPECT_NE(e.File().find("Bad.json"), std::string::npos) << e.what();
        EXPECT_EQ(e.Pointer(), c.pointer) << e.what();
        EXPECT_NE(e.Problem().find(c.problem), std::string::npos) << e.what();
    }
}

// Some rows pass each single limit and fail only in combination: scales 40 and -30 multiply to a
// size of 1200, and positions 900 and 300 add up to 1200, both beyond 1000. NestedChildren(64)
// makes 65 objects with its leaf, one more than allowed. 1e400 does not fit a double, while 1e39
// does but exceeds a float's maximum of about 3.4e38. Invalid JSON has an empty pointer, since no
// document exists to point into.
INSTANTIATE_TEST_SUITE_P(
    Table, DataErrors,
    ::testing::Values(
        BadCase{"invalid json", R"({"root": )", "", "invalid JSON"},
        BadCase{"unknown type", R"({"root": {"name": "R", "components": [{"type": "Nope"}]}})",
                "/root/components/0/type", "unknown component type \"Nope\""},
        BadCase{"unknown field",
                R"({"root": {"name": "R", "components": [{"type": "TestProbe", "Tagg": "x"}]}})",
                "/root/components/0/Tagg", "unknown field \"Tagg\""},
        BadCase{"wrong value type",
                R"({"root": {"name": "R", "components": [{"type": "TestProbe", "Number": "3"}]}})",
                "/root/components/0/Number", "expected an integer"},
        BadCase{"dangling reference",
                R"({"root": {"name": "R", "components": [{"type": "TestProbe", "Other": "Missing"}]}})",
                "/root/components/0/Other", "dangling reference"},
        BadCase{
            "reference to the wrong component",
            R"({"root": {"name": "R", "components": [{"type": "TestProbe", "Peer": "K"}], "children": [{"name": "K"}]}})",
            "/root/components/0/Peer", "no such component"},
        BadCase{"missing asset", R"({"root": {"name": "R", "template": "templates/Gone"}})", "/root/template",
                "missing asset \"templates/Gone\""},
        BadCase{"path outside the asset folder", R"({"root": {"name": "R", "template": "../../etc/passwd"}})",
                "/root/template", "leaves the asset folder"},
        BadCase{"absolute path", R"({"root": {"name": "R", "template": "/etc/passwd"}})", "/root/template",
                "leaves the asset folder"},
        BadCase{"self inclusion", R"({"root": {"name": "R", "template": "templates/Bad"}})", "/root/template",
                "includes itself"},
        BadCase{"unknown object field", R"({"root": {"name": "R", "posiiton": [0, 0, 0]}})", "/root/posiiton",
                "unknown field"},
        BadCase{"bad vector", R"({"root": {"name": "R", "position": [0, 0]}})", "/root/position",
                "array of 3"},
        BadCase{"number beyond a double", R"({"root": {"name": "R", "position": [0, 1e400, 0]}})",
                "/root/position/1", "number out of range"},
        BadCase{"number beyond a float",
                R"({"root": {"name": "R", "components": [{"type": "BoxCollider", "Center": [0, 0, 1e39]}]}})",
                "/root/components/0/Center/2", "out of range for a float"},
        BadCase{"duplicate object key", R"({"root": {"name": "R", "active": true, "name": "S"}})",
                "/root/name", "duplicate key \"name\""},
        BadCase{"duplicate field",
                R"({"root": {"name": "R", "components": [{"type": "TestProbe", "Number": 1, "Number": 2}]}})",
                "/root/components/0/Number", "duplicate key"},
        BadCase{"duplicate key at the top", R"({"root": {"name": "R"}, "root": {"name": "S"}})", "/root",
                "duplicate key"},
        BadCase{"objects nested too deep", NestedChildren(64), PointerOfNested(64), "nested deeper than 64"},
        BadCase{"position beyond the world", R"({"root": {"name": "R", "position": [0, 0, -1000.5]}})",
                "/root/position/2", "outside -1000..1000"},
        BadCase{"huge scale", R"({"root": {"name": "R", "children": [{"name": "Rock", "scale": 1e9}]}})",
                "/root/children/0/scale", "outside -1000..1000"},
        BadCase{"zero scale", R"({"root": {"name": "R", "scale": [1, 0, 1]}})", "/root/scale/1",
                "scale of zero"},
        BadCase{"scales multiplying beyond the limit",
                R"({"root": {"name": "R", "scale": 40, "children": [{"name": "A", "scale": [1, -30, 1]}]}})",
                "/root/children/0", "\"R/A\" is scaled 1200 times"},
        BadCase{
            "placement beyond the world",
            R"({"root": {"name": "R", "position": [900, 900, 900], "children": [{"name": "A", "position": [300, 0, 0]}]}})",
            "/root/children/0", "\"R/A\" lies"},
        BadCase{"huge collider",
                R"({"root": {"name": "R", "components": [{"type": "BoxCollider", "Size": [1, 2e3, 1]}]}})",
                "/root/components/0/Size/1", "outside 0..1000"},
        BadCase{"negative radius",
                R"({"root": {"name": "R", "components": [{"type": "SphereCollider", "Radius": -0.5}]}})",
                "/root/components/0/Radius", "outside 0..1000"}),
    [](const ::testing::TestParamInfo<BadCase>& info) {
        // GoogleTest takes only letters, digits and underscores here, so "unknown type" becomes
        // unknowntype. The cast matters because isalnum is undefined for negative char values.
        std::string name;
        for (char c : info.param.what)
            if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        return name;
    });

// The problem of loading templates/<id> from a folder with these files (empty when it loads).
std::string ProblemLoading(const std::vector<std::pair<std::string, std::string>>& files,
                           const std::string& id) {
    TempDir dir;
    for (const auto& [name, text] : files) Write(dir.Path() / name, text);
    AssetDB db(dir.Path());
    try {
        db.GetTemplate("templates/" + id);
    } catch (const DataError& e) {
        return e.Problem();
    }
    return "";
}

// Two limits are at work: 256 levels for the JSON text and 64 for the object tree. Each level of
// NestedChildren opens an object and an array, so 50000 levels are about 100000 brackets deep and
// hit the first. 63 levels plus the leaf are exactly 64 objects and only 128 brackets deep, which
// passes both.
TEST(DataFiles, NestingIsBoundedBeforeAnythingRecurses) {
    // Deep enough to overflow the stack of a recursive reader many times over.
    EXPECT_NE(ProblemLoading({{"templates/T.json", NestedChildren(50000)}}, "T")
                  .find("nested deeper than 256 levels"),
              std::string::npos);
    // The brackets are never closed, so the expected message also shows that the depth is noticed
    // before the missing ends are.
    const std::string arrays(100000, '[');
    EXPECT_NE(ProblemLoading({{"templates/T.json", R"({"comment": )" + arrays}}, "T")
                  .find("nested deeper than 256"),
              std::string::npos);
    // The deepest object tree allowed loads.
    EXPECT_EQ(ProblemLoading({{"templates/T.json", NestedChildren(63)}}, "T"), "");
    // Objects that templates bring along count too: 40 + 40 levels.
    EXPECT_NE(ProblemLoading(
                  {{"templates/Deep.json", NestedChildren(39)},
                   {"templates/T.json", NestedChildren(39, nullptr, R"({"template": "templates/Deep"})")}},
                  "T")
                  .find("nested deeper than 64 levels (template \"templates/Deep\" is 40 deep)"),
              std::string::npos);
    // A chain of templates, each the root of the one before.
    std::vector<std::pair<std::string, std::string>> chain;
    // Every file is shallow and each template stands in as the root of the one before, so the tree
    // gains no depth. Only the number of inclusions, 70 files from C0 to C69, breaks a limit, and
    // it has its own message.
    for (int i = 0; i < 70; ++i)
        chain.push_back({"templates/C" + std::to_string(i) + ".json",
                         i == 69
                             ? R"({"root": {"name": "end"}})"
                             : R"({"root": {"template": "templates/C)" + std::to_string(i + 1) + R"("}})"});
    EXPECT_NE(ProblemLoading(chain, "C0").find("include each other more than 64 deep"), std::string::npos);
}

TEST(DataFiles, FaultsInReferredFilesNameTheReferrer) {
    struct Case {
        std::string what, faultyFile, text, faultyPointer, referrer;
    } cases[] = {
        {"a template", "templates/Part.json", R"({"root": {"name": "P", "active": 1}})", "/root/active",
         "/root/children/0/template"},
        {"a material", "materials.json", R"({"Red": {"shader": "lit", "shader": "unlit"}})", "/Red/shader",
         "/root/children/1/components/0/Material"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Write(dir.Path() / c.faultyFile, c.text);
        Write(dir.Path() / "templates/Whole.json",
              R"({"root": {"name": "W", "children": [{"name": "P", "template": "templates/Part"},
                  {"name": "M", "components": [{"type": "MeshRenderer", "Mesh": "sphere", "Material": "Red"}]}]}})");
        // The referred file that is not under test gets valid contents, so the folder holds a
        // single fault and the error can only come from that one.
        if (c.faultyFile != "templates/Part.json")
            Write(dir.Path() / "templates/Part.json", R"({"root": {"name": "P"}})");
        else
            Write(dir.Path() / "materials.json", R"({"Red": {"shader": "lit"}})");
        Write(dir.Path() / "templates/Level.json",
              R"({"root": {"name": "L", "children": [{"template": "templates/Whole"}]}})");
        AssetDB db(dir.Path());
        try {
            db.GetTemplate("templates/Level");
            // Unlike FAIL, this does not return from the test, so the remaining case still runs.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const DataError& e) {
            EXPECT_NE(e.File().find(c.faultyFile), std::string::npos) << e.what();
            EXPECT_EQ(e.Pointer(), c.faultyPointer) << e.what();
            // Referrers are listed from the innermost outwards: Whole.json names the faulty file,
            // and Level.json names Whole. The assertion stops the test on any other size, because
            // the next checks index both entries.
            ASSERT_EQ(e.Via().size(), 2u) << e.what();
            EXPECT_NE(e.Via()[0].find("Whole.json: " + c.referrer), std::string::npos) << e.what();
            EXPECT_NE(e.Via()[1].find("Level.json: /root/children/0/template"), std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find("referred to from"), std::string::npos) << e.what();
        }
    }
}

TEST(DataFiles, NestedTemplatesInlineAndKeepTheirReferences) {
    RegisterTypes<Probe>();
    TempDir dir;
    Write(
        dir.Path() / "templates/Part.json",
        R"({"root": {"name": "Part", "components": [{"type": "TestProbe", "Other": "Tip"}], "children": [{"name": "Tip"}]}})");
    Write(dir.Path() / "templates/Whole.json",
          R"({"root": {"name": "W", "components": [{"type": "TestProbe", "Other": "P/Tip"}],
              "children": [{"name": "P", "template": "templates/Part", "position": [1, 2, 3]}]}})");
    AssetDB db(dir.Path());
    auto t = db.GetTemplate("templates/Whole");
    Scene scene;
    SceneObject* w = scene.Instantiate(*t);
    SceneObject* p = w->FindChild("P");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetTransform().LocalPosition(), glm::vec3(1, 2, 3));
    // Paths in a reference start at the object that holds the component. Part's "Tip" and Whole's
    // "P/Tip" must therefore reach the same object, even though Part's root now goes by the name P
    // that the including entry gives it.
    EXPECT_EQ(p->GetComponent<Probe>()->Other.Get(), p->FindChild("Tip"));
    EXPECT_EQ(w->GetComponent<Probe>()->Other.Get(), p->FindChild("Tip"));
}

}  // namespace
}  // namespace rc::test
