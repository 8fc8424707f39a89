// libFuzzer harness: the choice of a parser by content (every family).
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velloran::fuzz::probe(data, size);
    return 0;
}
