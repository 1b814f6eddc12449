/*
 * Tests the path from scene components to renderer calls. A test sets up objects with mesh, line,
 * trail or camera components, runs engine frames, and then reads what the render system handed to
 * RecordingRenderer. The fixture writes a small materials.json, so materials come through the
 * asset system as shared objects. Checks on recorded draws therefore have to follow a call to
 * Frame(), and they see the latest frame only.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/app/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MaterialAsset.h"
#include "platform/render/MeshFactory.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/Template.h"

namespace rc {
namespace {

// A null renderer that remembers what it was asked to draw.
class RecordingRenderer : public NullRenderer {
public:
    explicit RecordingRenderer(NullDraws wanted = NullDraws::Count) : NullRenderer(wanted) {}
    struct Draw {
        MeshHandle mesh;
        Material material;
        std::vector<glm::mat4> models;
        std::vector<glm::vec4> colors;
    };
    std::vector<Draw> draws;
    std::vector<std::vector<glm::vec3>> lines;
    // The parameters of the latest frame, kept to compare with the camera and screen.
    FrameParams frame;
    int overlayCalls = 0;
    // Counts calls to UpdateMesh over the renderer's whole life; creating a mesh does not raise
    // it.
    int updates = 0;

    void BeginFrame(const FrameParams& p) override {
        NullRenderer::BeginFrame(p);
        frame = p;
        draws.clear();
        lines.clear();
    }
    void DrawMesh(MeshHandle mesh, const Material& m, const glm::mat4& model) override {
        NullRenderer::DrawMesh(mesh, m, model);
        // A single draw is stored as one model with no colours, so tests can read both kinds of
        // draw from one list.
        draws.push_back({mesh, m, {model}, {}});
    }
    void DrawInstanced(MeshHandle mesh, const Material& m, std::span<const glm::mat4> models,
                       std::span<const glm::vec4> colors) override {
        NullRenderer::DrawInstanced(mesh, m, models, colors);
        draws.push_back({mesh, m, {models.begin(), models.end()}, {colors.begin(), colors.end()}});
    }
    void DrawLine(std::span<const glm::vec3> points, const LineStyle& s) override {
        NullRenderer::DrawLine(points, s);
        lines.emplace_back(points.begin(), points.end());
    }
    bool UpdateMesh(MeshHandle mesh, const MeshData& data) override {
        // Counted before the base class decides, so a refused update is included.
        ++updates;
        return NullRenderer::UpdateMesh(mesh, data);
    }
};

// Holds an engine on a private data directory. The renderer and system pointers refer to objects
// the engine provides, so they are of no use once it is gone.
class RenderComponentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time in separate directories.
        dir = std::filesystem::path(testing::TempDir()) / ("rollcup_render_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "materials.json") << R"({
            "Red": {"shader": "lit", "color": [1, 0, 0, 1]},
            "Blue": {"shader": "lit", "color": [0, 0, 1, 1]},
            "Glass": {"shader": "unlit", "color": [1, 1, 1, 0.5], "transparent": true},
            "Liquid": {"shader": "liquid", "color": [0, 0.5, 1, 1], "floats": {"_FillLevel": 0.2}}
        })";
        EngineOptions o;
        o.dataDir = dir;
        engine = std::make_unique<Engine>(o);
        auto rec = std::make_unique<RecordingRenderer>();
        renderer = rec.get();
        engine->SetRenderer(std::move(rec));
        system = &engine->Rendering();
    }
    void TearDown() override {
        // The engine goes first, so nothing still relies on the data directory when it is removed.
        engine.reset();
        std::filesystem::remove_all(dir);
    }
    // Asking for an id again returns the same object, which lets tests compare pointers to tell a
    // shared material from a copy.
    std::shared_ptr<const Material> Mat(const std::string& id) {
        ParseContext ctx("test", &engine->Assets());
        return engine->Assets().Get<Material>(id, ctx);
    }
    MeshRenderer* AddMesh(const std::string& name, const std::string& mesh, const std::string& mat,
                          glm::vec3 at) {
        SceneObject* o = engine->GetScene().CreateObject(name);
        o->GetTransform().SetPosition(at);
        auto* mr = o->AddComponent<MeshRenderer>();
        mr->Mesh = mesh;
        mr->SetSharedMaterial(Mat(mat));
        return mr;
    }
    void Frame() { engine->Frame(1.0f / 60.0f); }

    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;
    RecordingRenderer* renderer = nullptr;
    RenderSystem* system = nullptr;
};

TEST_F(RenderComponentsTest, IdenticalLooksShareOneInstancedDraw) {
    // Even indices are blue and odd ones red, so the colours alternate within what should become
    // one draw.
    for (int i = 0; i < 4; ++i) AddMesh("ball", "sphere", i % 2 ? "Red" : "Blue", {float(i), 0, 0});
    AddMesh("floor", "box", "Red", {0, -2, 0});
    AddMesh("glass1", "quad", "Glass", {0, 0, 1});
    AddMesh("glass2", "quad", "Glass", {0, 0, 2});
    AddMesh("hidden", "sphere", "Red", {0, 0, 0})->GameObject().SetActive(false);
    AddMesh("off", "sphere", "Red", {0, 0, 0})->SetEnabled(false);
    AddMesh("unknown", "teapot", "Red", {0, 0, 0});
    Frame();
    // The four balls make one draw, the floor one and the glass panes one each. The inactive
    // object, the disabled component and the unknown mesh name add nothing.
    ASSERT_EQ(renderer->draws.size(), 4u);
    const auto& balls = renderer->draws[0];
    EXPECT_EQ(balls.mesh, renderer->FindMesh("sphere"));
    ASSERT_EQ(balls.models.size(), 4u);
    EXPECT_EQ(balls.material.Color(), glm::vec4(1)) << "colour moves to the instances";
    // Instances keep the order in which the objects were created: ball 0 is blue, ball 1 red, and
    // ball 3 sits at x = 3.
    EXPECT_EQ(balls.colors[0], glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(balls.colors[1], glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(glm::vec3(balls.models[3][3]), glm::vec3(3, 0, 0));
    EXPECT_EQ(renderer->draws[1].mesh, renderer->FindMesh("box"));
    // A look with a single instance keeps its colour in the material.
    EXPECT_EQ(renderer->draws[1].material.Color(), glm::vec4(1, 0, 0, 1));
    // Transparent renderers stay separate so they can be sorted.
    EXPECT_EQ(renderer->draws[2].models.size(), 1u);
    EXPECT_EQ(renderer->draws[3].models.size(), 1u);
}

TEST_F(RenderComponentsTest, OwnMaterialIsCopiedOnFirstAccess) {
    MeshRenderer* a = AddMesh("a", "cylinder", "Liquid", {0, 0, 0});
    MeshRenderer* b = AddMesh("b", "cylinder", "Liquid", {1, 0, 0});
    EXPECT_FALSE(a->HasOwnMaterial());
    // Compares addresses: until the first call to GetMaterial the component draws with the asset
    // itself.
    EXPECT_EQ(&a->DrawnMaterial(), Mat("Liquid").get());
    // This call makes the copy. The write then lands in it, and other users of "Liquid" do not see
    // it.
    a->GetMaterial().SetFloat("_WobbleX", 0.4f);
    EXPECT_TRUE(a->HasOwnMaterial());
    EXPECT_EQ(a->GetMaterial().GetFloat("_FillLevel"), 0.2f) << "copied from the shared material";
    EXPECT_FALSE(Mat("Liquid")->HasFloat("_WobbleX")) << "the shared asset is untouched";
    Frame();
    ASSERT_EQ(renderer->draws.size(), 2u) << "a wobbling copy no longer matches the shared look";
    EXPECT_EQ(renderer->draws[0].material.GetFloat("_WobbleX"), 0.4f);
    EXPECT_FALSE(renderer->draws[1].material.HasFloat("_WobbleX"));
    // A new shared material drops the copy.
    a->SetSharedMaterial(Mat("Red"));
    EXPECT_FALSE(a->HasOwnMaterial());
    // GetMaterial makes a new copy here, this time from "Red".
    EXPECT_EQ(a->GetMaterial().Color(), glm::vec4(1, 0, 0, 1));
    (void)b;
}

TEST_F(RenderComponentsTest, DynamicMeshIsUploadedUpdatedAndFreed) {
    const size_t before = renderer->LiveMeshes();
    MeshRenderer* mr = AddMesh("rod", "sphere", "Red", {0, 0, 0});
    // Mesh data set this way takes the place of the named mesh "sphere".
    mr->SetMeshData(MeshFactory::Quad());
    Frame();
    // The upload happens while the frame is drawn and adds one mesh to the renderer.
    EXPECT_EQ(renderer->LiveMeshes(), before + 1);
    ASSERT_EQ(renderer->draws.size(), 1u);
    const MeshHandle dynamic = renderer->draws[0].mesh;
    EXPECT_NE(dynamic, renderer->FindMesh("sphere"));
    Frame();
    EXPECT_EQ(renderer->updates, 0) << "unchanged data is not uploaded again";
    // Handing out the editable data is enough to have it uploaded again in the next frame.
    mr->EditMeshData() = MeshFactory::Box();
    Frame();
    EXPECT_EQ(renderer->updates, 1);
    // The update goes into the existing mesh, so the handle stays the same and no second mesh is
    // made.
    EXPECT_EQ(renderer->draws[0].mesh, dynamic);
    engine->GetScene().Destroy(&mr->GameObject());
    Frame();
    Frame();
    // The mesh has to be released within two frames of destroying its object.
    EXPECT_EQ(renderer->LiveMeshes(), before);
}

TEST_F(RenderComponentsTest, FrameUsesTheMainCameraAndScreen) {
    engine->SetScreenSize({300, 600});
    SceneObject* camObj = engine->GetScene().CreateObject("cam");
    camObj->GetTransform().SetPosition({0, 1, -8});
    Camera* cam = camObj->AddComponent<Camera>();
    cam->BackgroundTop = {0.1f, 0.2f, 0.3f, 1};
    int overlays = 0;
    // The overlay stays registered and is called once for a drawn frame, with the renderer that is
    // drawing it.
    system->AddOverlay([&](Renderer& r, Scene&) {
        ++overlays;
        r.DrawRect({0, 0, 10, 10}, {1, 1, 1, 1});
    });
    Frame();
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(renderer->frame.viewport.width, 300);
    EXPECT_EQ(renderer->frame.viewport.height, 600);
    // Exact equality is intended: the frame has to carry the camera's own matrices.
    EXPECT_EQ(renderer->frame.view, cam->ViewMatrix());
    EXPECT_EQ(renderer->frame.projection, cam->ProjectionMatrix());
    EXPECT_EQ(renderer->frame.backgroundTop, cam->BackgroundTop);
    EXPECT_EQ(renderer->FrameCount(), 1u);
}

TEST_F(RenderComponentsTest, LinesAndTrails) {
    SceneObject* o = engine->GetScene().CreateObject("line");
    o->GetTransform().SetPosition({10, 0, 0});
    auto* line = o->AddComponent<LineRenderer>();
    line->SetPositions({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    // The positions are relative to the object, so its x of 10 is added to each point before
    // drawing.
    line->UseWorldSpace = false;
    line->Loop = true;

    SceneObject* mover = engine->GetScene().CreateObject("mover");
    auto* trail = mover->AddComponent<TrailRenderer>();
    trail->Time = 0.1f;
    trail->MinVertexDistance = 0.5f;
    // The four frames last about 0.07 s in all, less than Time, so no point expires before the
    // checks.
    for (int i = 0; i < 4; ++i) {
        mover->GetTransform().SetPosition({0.3f * float(i), 0, 0});
        Frame();
    }
    ASSERT_EQ(renderer->lines.size(), 2u);
    // Loop closes the line by repeating the first point at the end, which turns three positions
    // into four points.
    EXPECT_EQ(renderer->lines[0], (std::vector<glm::vec3>{{10, 0, 0}, {11, 0, 0}, {11, 1, 0}, {10, 0, 0}}));
    // Points at x = 0 and 0.6 were recorded (0.3 and 0.9 were too close); the head leads.
    EXPECT_EQ(trail->PointCount(), 2u);
    const auto& t = renderer->lines[1];
    // The two recorded points are preceded by the object's current position, so the drawn trail
    // reaches the object even between recordings.
    ASSERT_EQ(t.size(), 3u);
    EXPECT_NEAR(t[0].x, 0.9f, 1e-5f);
    EXPECT_NEAR(t[1].x, 0.6f, 1e-5f);
    EXPECT_NEAR(t[2].x, 0.0f, 1e-5f);
    // Standing still, the points expire after Time seconds of game time.
    for (int i = 0; i < 12; ++i) Frame();
    // Twelve frames are 0.2 s, twice the trail's Time, yet one point remains.
    EXPECT_EQ(trail->PointCount(), 1u);
    trail->Clear();
    EXPECT_EQ(trail->PointCount(), 0u);
    trail->Emitting = false;
    // A jump of 5 units is ten times MinVertexDistance, so only the Emitting flag keeps a point
    // from being recorded.
    mover->GetTransform().SetPosition({5, 0, 0});
    Frame();
    EXPECT_EQ(trail->PointCount(), 0u);
    EXPECT_EQ(renderer->lines.size(), 1u) << "an empty trail draws nothing";
}

TEST_F(RenderComponentsTest, ARendererThatWantsNoDrawsIsGivenNoneWhileTrailsStillAge) {
    auto skipping = std::make_unique<RecordingRenderer>(NullDraws::Skip);
    RecordingRenderer* headless = skipping.get();
    // The engine gives up the fixture's renderer here, so the member pointer must not be used in
    // the rest of this test.
    engine->SetRenderer(std::move(skipping));
    const size_t meshesBefore = headless->LiveMeshes();
    AddMesh("ball", "sphere", "Red", {0, 0, 0});
    // A mesh of its own would normally be uploaded on the first drawn frame, so it shows whether
    // uploading is skipped too.
    AddMesh("rod", "sphere", "Red", {0, 0, 0})->SetMeshData(MeshFactory::Quad());
    SceneObject* mover = engine->GetScene().CreateObject("mover");
    auto* trail = mover->AddComponent<TrailRenderer>();
    trail->MinVertexDistance = 0.5f;
    int overlays = 0;
    system->AddOverlay([&](Renderer&, Scene&) { ++overlays; });
    for (int i = 0; i < 4; ++i) {
        mover->GetTransform().SetPosition({0.3f * float(i), 0, 0});
        Frame();
    }
    EXPECT_TRUE(headless->draws.empty());
    EXPECT_TRUE(headless->lines.empty());
    EXPECT_EQ(overlays, 0);
    EXPECT_EQ(headless->LiveMeshes(), meshesBefore) << "no dynamic mesh is uploaded";
    // Frames are still begun and ended; just the drawing between is left out.
    EXPECT_EQ(headless->FrameCount(), 4u);
    // The object moves as in LinesAndTrails, so the same two points, at x = 0 and 0.6, are
    // expected.
    EXPECT_EQ(trail->PointCount(), 2u) << "the trail records as when drawn";

    // A renderer that wants draws gets the whole frame at once.
    engine->SetRenderer(std::make_unique<RecordingRenderer>());
    // The cast is valid because the line above installed exactly this type.
    auto* drawing = static_cast<RecordingRenderer*>(&engine->GetRenderer());
    Frame();
    // The ball and the rod. The rod's mesh data was set while another renderer was in place, and
    // still reaches this one in its first frame.
    EXPECT_EQ(drawing->draws.size(), 2u);
    EXPECT_EQ(drawing->lines.size(), 1u);
    // The overlay was added before the switch and carries over to the new renderer.
    EXPECT_EQ(overlays, 1);
}

TEST_F(RenderComponentsTest, FieldsLoadFromTemplateData) {
    const auto tmpl = Template::FromJson(nlohmann::json::parse(R"({"root": {"name": "R", "components": [
        {"type": "MeshRenderer", "Mesh": "cup", "Material": "Blue", "ReceiveShadows": false},
        {"type": "LineRenderer", "Positions": [[0, 0, 0], [1, 2, 3]], "StartWidth": 0.3, "EndColor": [1, 0, 0, 1]},
        {"type": "TrailRenderer", "Time": 0.25, "StartColor": [0, 1, 0, 1], "Emitting": false}]}})"),
                                         "t", "t.json", &engine->Assets());
    SceneObject* o = engine->GetScene().Instantiate(*tmpl);
    auto* mr = o->GetComponent<MeshRenderer>();
    ASSERT_TRUE(mr);
    EXPECT_EQ(mr->Mesh, "cup");
    // Pointer equality: the template refers to the shared asset and does not make its own
    // material.
    EXPECT_EQ(mr->GetSharedMaterial(), Mat("Blue"));
    EXPECT_FALSE(mr->ReceiveShadows);
    auto* lr = o->GetComponent<LineRenderer>();
    EXPECT_EQ(lr->PositionCount(), 2);
    EXPECT_EQ(lr->GetPosition(1), glm::vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(lr->StartWidth, 0.3f);
    EXPECT_EQ(lr->EndColor, glm::vec4(1, 0, 0, 1));
    auto* tr = o->GetComponent<TrailRenderer>();
    EXPECT_FLOAT_EQ(tr->Time, 0.25f);
    EXPECT_EQ(tr->StartColor, glm::vec4(0, 1, 0, 1));
    EXPECT_FALSE(tr->Emitting);
    // An unknown material id is reported when the template is loaded, before any object is made
    // from it.
    EXPECT_THROW(
        Template::FromJson(
            nlohmann::json::parse(
                R"({"root": {"name": "R", "components": [{"type": "MeshRenderer", "Material": "Nope"}]}})"),
            "t2", "t2.json", &engine->Assets()),
        DataError);
}

}  // namespace
}  // namespace rc
