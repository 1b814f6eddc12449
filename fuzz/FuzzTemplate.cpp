// libFuzzer target: level, template and scene files.
#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rc::fuzz::LoadTemplate(data, size);
    return 0;
}
