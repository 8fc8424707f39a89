// libFuzzer harness: every audio parser of the parser table.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velloran::fuzz::parseFamily(velloran::media::MediaKind::Audio, data, size);
    return 0;
}
