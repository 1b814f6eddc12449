#pragma once
#include <memory>
#include <string>

namespace rc {

/// A loaded sound, shared and immutable once loaded; the audio system that loaded it holds its
/// samples.
struct AudioClip {
    std::string id;         // asset id: the file is sounds/<id>.wav
    float duration = 0.0f;  // seconds
    int slot = -1;          // index of the samples in the loading audio system
};

/// How clips are passed around.
using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace rc
