// libFuzzer target: the material table.
#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rc::fuzz::LoadMaterials(data, size);
    return 0;
}
