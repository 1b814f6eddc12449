#pragma once
#include <stdexcept>
#include <string>

namespace rc {

/// A problem in a data file: names the file, the JSON pointer and what is wrong.
class DataError : public std::runtime_error {
public:
    DataError(const std::string& file, const std::string& pointer, const std::string& problem)
        : std::runtime_error(file + ": " + (pointer.empty() ? std::string("/") : pointer) + ": " + problem),
          file_(file), pointer_(pointer), problem_(problem) {}
    const std::string& File() const { return file_; }
    const std::string& Pointer() const { return pointer_; }
    const std::string& Problem() const { return problem_; }

private:
    std::string file_, pointer_, problem_;
};

}  // namespace rc
