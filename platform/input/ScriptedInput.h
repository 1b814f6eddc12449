#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "platform/input/Input.h"

namespace rc {

/// One scripted input event at an unscaled time.
struct ScriptedEvent {
    enum class Kind { PointerDown, PointerMove, PointerUp, Key, Invoke };
    double t = 0.0;
    Kind kind = Kind::PointerMove;
    bool hasWorld = false;  ///< position given on the plane z = 0 (else in screen pixels)
    bool hasPosition = false;
    glm::vec3 world{0.0f};
    glm::vec2 screen{0.0f};
    std::string ui;  ///< position at the centre of this UI element (a path in the scene), when set
    Key key = Key::Count;
    std::string invoke;  ///< operation name to invoke
};

/// Feeds a list of timed events as input: at most one button change per frame, so a press and a
/// release given for the same frame arrive on consecutive frames.
class ScriptedInput : public InputBackend {
public:
    using WorldToScreen = std::function<glm::vec2(const glm::vec3&)>;
    using InvokeHandler = std::function<void(const std::string&)>;
    /// Screen centre of a UI element by path; nullopt when it is not on the screen.
    using UiToScreen = std::function<std::optional<glm::vec2>(const std::string&)>;

    explicit ScriptedInput(std::vector<ScriptedEvent> events);
    /// Read {"events": [...]} (throws DataError naming the file and pointer on bad input).
    static std::vector<ScriptedEvent> Parse(const nlohmann::json& doc, const std::string& file);
    /// Read and parse a script file (throws DataError on any fault of the file).
    static std::vector<ScriptedEvent> Load(const std::string& file);

    void SetWorldToScreen(WorldToScreen f) { worldToScreen_ = std::move(f); }
    void SetInvokeHandler(InvokeHandler f) { invoke_ = std::move(f); }
    void SetUiToScreen(UiToScreen f) { uiToScreen_ = std::move(f); }
    /// Append more events (kept in time order).
    void Add(const ScriptedEvent& e);
    bool Finished() const { return next_ >= events_.size(); }

    void Poll(InputFrame& frame, const InputFrame& previous, double unscaledTime) override;

private:
    std::vector<ScriptedEvent> events_;
    size_t next_ = 0;
    WorldToScreen worldToScreen_;
    InvokeHandler invoke_;
    UiToScreen uiToScreen_;
};

}  // namespace rc
