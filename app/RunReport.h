#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "app/RoundObserver.h"
#include "platform/core/Result.h"

namespace rc {

class GameRunner;

/// The JSON report of a run: the game's state at the end, counts and times, analytics sent, the
/// latest log lines, the screenshots asked for and the rounds the observer saw.
class RunReport {
public:
    /// Look at the game after a frame.
    void Observe(GameRunner& runner) { rounds_.Observe(runner); }
    const RoundObserver& Rounds() const { return rounds_; }

    /// The report of the run so far.
    nlohmann::ordered_json ToJson(const GameRunner& runner) const;
    /// Write report text to a file; fails with the system's reason.
    static Status WriteFile(const std::string& file, const std::string& text);

private:
    RoundObserver rounds_;
};

}  // namespace rc
