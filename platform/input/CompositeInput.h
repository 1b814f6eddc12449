#pragma once
#include <memory>
#include <vector>

#include "platform/input/Input.h"

namespace rc {

/// Several input sources polled in order into one frame (the device, then a script).
class CompositeInput : public InputBackend {
public:
    void Add(std::unique_ptr<InputBackend> backend) { backends_.push_back(std::move(backend)); }
    void Poll(InputFrame& frame, const InputFrame& previous, double unscaledTime) override {
        for (auto& b : backends_) b->Poll(frame, previous, unscaledTime);
    }

private:
    std::vector<std::unique_ptr<InputBackend>> backends_;
};

}  // namespace rc
