// libFuzzer target: scripted input files.
#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rc::fuzz::LoadScriptedInput(data, size);
    return 0;
}
