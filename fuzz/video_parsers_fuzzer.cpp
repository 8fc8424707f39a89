// libFuzzer harness: every video parser of the parser table.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velloran::fuzz::parseFamily(velloran::media::MediaKind::Video, data, size);
    return 0;
}
