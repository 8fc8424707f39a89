// libFuzzer harness: the ID3v2 tag rewrite over arbitrary files.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velloran::fuzz::rewriteTag(data, size);
    return 0;
}
