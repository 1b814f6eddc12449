#pragma once
#include <string>
#include <utility>
#include <vector>

namespace rc {

/// Names of an enumeration's values for data files; specialise with RC_ENUM_NAMES.
template <class E>
struct EnumNames;

}  // namespace rc

/// Declare the data names of an enumeration: RC_ENUM_NAMES(GameState, {{"Unknown", GameState::Unknown}, ...})
#define RC_ENUM_NAMES(E, ...)                                                    \
    template <>                                                                  \
    struct rc::EnumNames<E> {                                                    \
        static const std::vector<std::pair<std::string, E>>& Get() {             \
            static const std::vector<std::pair<std::string, E>> v = __VA_ARGS__; \
            return v;                                                            \
        }                                                                        \
    }
