/*
 * Checks how scripted pointer events that name a UI element are placed and how bad names are
 * refused. Parsed events go into a ScriptedInput, a callback turns an element's path into a screen
 * point, and Input polls the script at rising times. Parsing alone must reject a malformed name,
 * before any callback is involved.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/DataError.h"

namespace rc::test {
namespace {

TEST(ScriptedInput, APressAtAUiElementLandsOnItsCentreAndAMissingOneLeavesThePointer) {
    const auto events = ScriptedInput::Parse(nlohmann::json::parse(R"({"events": [
        {"t": 0, "pointer": "move", "screen": [10, 20]},
        {"t": 1, "pointer": "down", "ui": "Canvas/Button"},
        {"t": 2, "pointer": "up", "ui": "Canvas/Gone"}]})"),
                                             "input.json");
    Input input;
    input.SetScreenSize({540, 960});
    auto script = std::make_unique<ScriptedInput>(events);
    // Set before the script is moved into Input, since the local pointer is null afterwards. An
    // empty optional stands for an element that is not there.
    script->SetUiToScreen([](const std::string& path) -> std::optional<glm::vec2> {
        if (path == "Canvas/Button") return glm::vec2(300, 400);
        return std::nullopt;
    });
    input.SetBackend(std::move(script));
    input.Poll(0.0);
    EXPECT_EQ(glm::vec2(input.MousePosition()), glm::vec2(10, 20));
    input.Poll(1.0);
    EXPECT_EQ(glm::vec2(input.MousePosition()), glm::vec2(300, 400));
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    input.Poll(2.0);
    EXPECT_EQ(glm::vec2(input.MousePosition()), glm::vec2(300, 400));
    // The release still counts although its element was not found; only the position is left
    // alone.
    EXPECT_TRUE(input.GetMouseButtonUp(0));
}

TEST(ScriptedInput, AUiPositionMustNameAnElement) {
    for (const char* bad : {R"({"events": [{"t": 0, "pointer": "down", "ui": ""}]})",
                            R"({"events": [{"t": 0, "pointer": "down", "ui": 3}]})"}) {
        try {
            ScriptedInput::Parse(nlohmann::json::parse(bad), "input.json");
            // Reached only when Parse accepts the bad input, which would otherwise pass unnoticed.
            ADD_FAILURE() << bad;
        } catch (const DataError& e) {
            EXPECT_EQ(e.Pointer(), "/events/0/ui") << bad;
            EXPECT_EQ(e.File(), "input.json");
        }
    }
}

}  // namespace
}  // namespace rc::test
