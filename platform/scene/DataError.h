#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace rc {

/// A problem in a data file: names the file, the JSON pointer and what is wrong. A fault found
/// while loading an asset that another file refers to also lists the referring places, the
/// nearest first ("levels/Level_01.json: /root/children/2/template").
class DataError : public std::runtime_error {
public:
    DataError(const std::string& file, const std::string& pointer, const std::string& problem,
              std::vector<std::string> via = {})
        : std::runtime_error(Message(file, pointer, problem, via)),
          file_(file),
          pointer_(pointer),
          problem_(problem),
          via_(std::move(via)) {}
    const std::string& File() const { return file_; }
    const std::string& Pointer() const { return pointer_; }
    const std::string& Problem() const { return problem_; }
    /// The places that referred to the faulty file, nearest first.
    const std::vector<std::string>& Via() const { return via_; }

    /// The same fault, reached through a reference at file and pointer.
    DataError ReferredFrom(const std::string& file, const std::string& pointer) const {
        std::vector<std::string> via = via_;
        via.push_back(file + ": " + (pointer.empty() ? std::string("/") : pointer));
        return DataError(file_, pointer_, problem_, std::move(via));
    }

private:
    static std::string Message(const std::string& file, const std::string& pointer,
                               const std::string& problem, const std::vector<std::string>& via) {
        std::string m = file + ": " + (pointer.empty() ? std::string("/") : pointer) + ": " + problem;
        for (size_t i = 0; i < via.size(); ++i) m += (i == 0 ? " (referred to from " : ", from ") + via[i];
        if (!via.empty()) m += ")";
        return m;
    }

    std::string file_, pointer_, problem_;
    std::vector<std::string> via_;
};

}  // namespace rc
