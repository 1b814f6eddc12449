#include <gtest/gtest.h>

#include <fstream>

#include "TestComponents.h"
#include "platform/scene/AssetDB.h"
#include "platform/scene/DataError.h"
#include "platform/scene/Template.h"
#include "support/GameTestContext.h"

namespace rc::test {
namespace {

void Write(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

struct BadCase {
    const char* what;
    const char* json;
    const char* pointer;
    const char* problem;
};

class DataErrors : public ::testing::TestWithParam<BadCase> {};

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

INSTANTIATE_TEST_SUITE_P(
    Table, DataErrors,
    ::testing::Values(
        BadCase{"invalid json", R"({"root": )", "", "invalid JSON"},
        BadCase{"unknown type", R"({"root": {"name": "R", "components": [{"type": "Nope"}]}})",
                "/root/components/0/type", "unknown component type \"Nope\""},
        BadCase{"unknown field", R"({"root": {"name": "R", "components": [{"type": "TestProbe", "Tagg": "x"}]}})",
                "/root/components/0/Tagg", "unknown field \"Tagg\""},
        BadCase{"wrong value type", R"({"root": {"name": "R", "components": [{"type": "TestProbe", "Number": "3"}]}})",
                "/root/components/0/Number", "expected an integer"},
        BadCase{"dangling reference", R"({"root": {"name": "R", "components": [{"type": "TestProbe", "Other": "Missing"}]}})",
                "/root/components/0/Other", "dangling reference"},
        BadCase{"reference to the wrong component",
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
        BadCase{"bad vector", R"({"root": {"name": "R", "position": [0, 0]}})", "/root/position", "array of 3"}),
    [](const ::testing::TestParamInfo<BadCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

TEST(DataFiles, NestedTemplatesInlineAndKeepTheirReferences) {
    TempDir dir;
    Write(dir.Path() / "templates/Part.json",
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
    EXPECT_EQ(p->GetComponent<Probe>()->Other.Get(), p->FindChild("Tip"));
    EXPECT_EQ(w->GetComponent<Probe>()->Other.Get(), p->FindChild("Tip"));
}

}  // namespace
}  // namespace rc::test
