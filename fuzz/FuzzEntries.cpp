#include "fuzz/FuzzEntries.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/GameRunner.h"
#include "game/GameTypes.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/ScriptedInput.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/MaterialAsset.h"
#include "platform/scene/AssetDB.h"
#include "platform/scene/DataError.h"
#include "platform/scene/ParseContext.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Template.h"

#ifndef ROLLCUP_FUZZ_ASSET_DIR
#error "ROLLCUP_FUZZ_ASSET_DIR must name the shipped asset folder"
#endif

namespace rc::fuzz {
namespace {

namespace fs = std::filesystem;

/// A scratch folder for this process, removed at exit.
const fs::path& Scratch() {
    static const struct Dir {
        fs::path path;
        Dir() {
            path = fs::temp_directory_path() / ("rollcup-fuzz-" + std::to_string(getpid()));
            fs::remove_all(path);
            fs::create_directories(path);
        }
        ~Dir() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } dir;
    return dir.path;
}

void Write(const fs::path& file, const uint8_t* data, size_t size) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

/// A copy of the shipped assets with a folder for the input, made once: templates under test
/// refer to the real ball, materials and other templates.
const fs::path& AssetCopy() {
    static const fs::path root = [] {
        const fs::path r = Scratch() / "assets";
        fs::copy(ROLLCUP_FUZZ_ASSET_DIR, r,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::create_directories(r / "fuzz");
        return r;
    }();
    return root;
}

/// One headless engine on the asset copy; each input is built in its scene and then removed.
Engine& SharedEngine() {
    static Engine* engine = [] {
        RegisterGameTypes();
        EngineOptions o;
        o.dataDir = AssetCopy();
        o.logEchoLevel = Log::kEchoNothing;
        return new Engine(o);
    }();
    return *engine;
}

/// The log of the entries that need no engine; it echoes nothing.
Log& QuietLog() {
    static Log log(Log::kEchoNothing);
    return log;
}

void Quiet() {
    QuietLog().Clear();
}

}  // namespace

void LoadTemplate(const uint8_t* data, size_t size) {
    Quiet();
    Engine& engine = SharedEngine();
    Write(AssetCopy() / "fuzz" / "Input.json", data, size);
    std::shared_ptr<const Template> t;
    try {
        AssetDB db(AssetCopy());  // fresh: nothing cached from the previous input
        ParseContext ctx(AssetCopy().string(), &db);
        t = db.GetTemplate("fuzz/Input", ctx);
    } catch (const DataError&) {
        return;
    }
    if (!t) return;
    Scene& scene = engine.GetScene();
    SceneObject* root = scene.Instantiate(*t);
    for (int i = 0; i < 3; ++i) engine.Frame(1.0f / 60.0f);
    if (root) scene.Destroy(root);
    engine.Frame(1.0f / 60.0f);
}

void LoadPrefs(const uint8_t* data, size_t size) {
    Quiet();
    const fs::path dir = Scratch() / "prefs";
    fs::remove_all(dir);
    Write(dir / "prefs.json", data, size);
    PrefStore prefs = PrefStore::Open(QuietLog(), dir);
    (void)prefs.GetInt("pp_launch_count", 0);
    (void)prefs.GetFloat("pp_music", 1.0f);
    // Count a launch as the game does: a stored count at the top of the range stays there.
    const int launches = prefs.GetInt("pp_launch_count", 0);
    prefs.SetInt("pp_launch_count", launches < std::numeric_limits<int>::max() ? launches + 1 : launches);
    prefs.Save();
}

void LoadScriptedInput(const uint8_t* data, size_t size) {
    Quiet();
    const fs::path file = Scratch() / "input.json";
    Write(file, data, size);
    std::vector<ScriptedEvent> events;
    try {
        events = ScriptedInput::Load(file.string());
    } catch (const DataError&) {
        return;
    }
    ScriptedInput input(std::move(events));
    input.SetWorldToScreen([](const glm::vec3& w) { return glm::vec2(w); });
    input.SetInvokeHandler([](const std::string&) {});
    InputFrame previous, frame;
    for (int i = 0; i < 120 && !input.Finished(); ++i) {
        frame = InputFrame{};
        input.Poll(frame, previous, i * 0.1);
        previous = frame;
    }
}

void LoadMaterials(const uint8_t* data, size_t size) {
    Quiet();
    // A good table is kept for the life of the process under its folder's path, so every input
    // gets a folder of its own.
    static int folder = 0;
    const fs::path root = Scratch() / ("materials-" + std::to_string(folder++));
    Write(root / "materials.json", data, size);
    try {
        AssetDB db(root);
        ParseContext ctx(root.string(), &db);
        (void)db.Get<Material>("BallRed", ctx);
    } catch (const DataError&) {
    }
    fs::remove_all(root);
}

}  // namespace rc::fuzz
