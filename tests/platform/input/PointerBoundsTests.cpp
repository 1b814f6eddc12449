/*
 * Checks that the mouse and touch positions read from Input stay finite and on a 540 by 960
 * screen, whatever the backend reports. One test feeds raw positions through a small backend, the
 * other plays parsed script events with a projection that gives NaN far out. In both, the backend
 * is moved into Input and each Poll brings the next position, so an expected value can depend on
 * the polls before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/DataError.h"

namespace rc::test {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Reports one pointer and touch position per frame, as a device might.
class Positions : public InputBackend {
public:
    std::vector<glm::vec2> next;
    // Uses up one entry per poll, so next needs as many entries as there are polls: front() on an
    // empty vector is undefined.
    void Poll(InputFrame& f, const InputFrame&, double) override {
        f.mousePosition = next.front();
        f.touches.push_back({1, next.front(), TouchPhase::Moved});
        next.erase(next.begin());
    }
};

TEST(PointerBounds, DevicePositionsStayOnTheScreen) {
    // The rows share one Input and their order matters: {-5, 2000} is clamped to {0, 960}, and the
    // NaN row after it must still read {0, 960}, its finite y of 10 dropped as well.
    struct Row {
        glm::vec2 reported, seen;
    } rows[] = {
        {{100, 200}, {100, 200}},  {{1e30f, -1e30f}, {540, 0}}, {{-5, 2000}, {0, 960}},
        {{kNaN, 10}, {0, 960}},  // not a position at all: the pointer stays where it was
        {{-kInf, kInf}, {0, 960}}, {{540, 960}, {540, 960}},
    };
    Input input;
    input.SetScreenSize({540, 960});
    auto backend = std::make_unique<Positions>();
    for (const Row& r : rows) backend->next.push_back(r.reported);
    input.SetBackend(std::move(backend));
    for (const Row& r : rows) {
        input.Poll(0.0);
        EXPECT_EQ(glm::vec2(input.MousePosition()), r.seen) << r.reported.x << ", " << r.reported.y;
        ASSERT_EQ(input.TouchCount(), 1);
        EXPECT_TRUE(std::isfinite(input.GetTouch(0).position.x) &&
                    std::isfinite(input.GetTouch(0).position.y));
        // Per axis, |p - half| <= half means 0 <= p <= size, edges included: x = 540 gives 270,
        // which passes.
        EXPECT_TRUE(glm::all(glm::lessThanEqual(glm::abs(input.GetTouch(0).position - glm::vec2(270, 480)),
                                                glm::vec2(270, 480))));
    }
}

TEST(PointerBounds, ScriptedPointsFarOffTheWorldKeepThePointerFinite) {
    // 1e30 still fits a float, whose largest value is about 3.4e38, so these events parse and the
    // odd values reach Poll.
    const auto events = ScriptedInput::Parse(nlohmann::json::parse(R"({"events": [
        {"t": 0, "pointer": "down", "world": [1, 1]},
        {"t": 1, "pointer": "move", "world": [1e30, -1e30]},
        {"t": 2, "pointer": "move", "screen": [1e30, 1e30]}]})"),
                                             "input.json");
    Input input;
    input.SetScreenSize({540, 960});
    auto script = std::make_unique<ScriptedInput>(events);
    // A camera's projection of a point that far is no point at all.
    script->SetWorldToScreen([](const glm::vec3& w) {
        return glm::abs(w.x) > 1e6f ? glm::vec2(kNaN) : glm::vec2(100.0f * w.x, 100.0f * w.y);
    });
    input.SetBackend(std::move(script));
    input.Poll(0.0);
    EXPECT_EQ(glm::vec2(input.MousePosition()), glm::vec2(100, 100));
    input.Poll(1.0);
    EXPECT_EQ(glm::vec2(input.MousePosition()), glm::vec2(100, 100));
    input.Poll(2.0);
    EXPECT_EQ(glm::vec2(input.MousePosition()), glm::vec2(540, 960));
    // Beyond what a float holds, a coordinate is an error of the file.
    EXPECT_THROW(
        ScriptedInput::Parse(
            nlohmann::json::parse(R"({"events": [{"t": 0, "pointer": "move", "screen": [1e39, 0]}]})"),
            "input.json"),
        DataError);
}

}  // namespace
}  // namespace rc::test
