// libFuzzer target: the preference file.
#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rc::fuzz::LoadPrefs(data, size);
    return 0;
}
