/*
 * Turns the current reading position into a JSON pointer for errors and follows reference paths
 * through the template's node table.
 */
#include "platform/scene/ParseContext.h"

namespace rc {

std::string ParseContext::Pointer() const {
    std::string p;
    for (const auto& part : path_) {
        p += '/';
        for (char c : part) {
            // Escapes as JSON pointers require: the key "a/b~c" becomes "a~1b~0c", so its slash is
            // not taken for a separator.
            if (c == '~')
                p += "~0";
            else if (c == '/')
                p += "~1";
            else
                p += c;
        }
    }
    return p;
}

void ParseContext::Fail(const std::string& problem) const {
    throw DataError(file_, Pointer(), problem);
}

int ParseContext::ResolveNodePath(const std::string& path) {
    if (nodes_.empty()) Fail("reference \"" + path + "\" outside a template");
    int cur = 0;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Empty parts and "." stay on the current node, so "" and "." both give the root and
        // "A//B" equals "A/B".
        if (!part.empty() && part != ".") {
            int found = -1;
            // Among children with the same name, the one with the lowest index is taken.
            for (size_t i = 0; i < nodes_.size(); ++i)
                if (nodes_[i].parent == cur && nodes_[i].name == part) {
                    found = static_cast<int>(i);
                    break;
                }
            if (found < 0) Fail("dangling reference \"" + path + "\": no object \"" + part + "\" there");
            cur = found;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return cur;
}

}  // namespace rc
