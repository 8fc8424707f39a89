// The play length of an MPEG stream from its first and last blocks: GOP time
// codes where there are any, presentation time stamps otherwise.
#pragma once

#include "media/byte_reader.h"
#include "media/media_file.h"

#include <cstdint>

namespace velloran::media {

// Blocks read at the head and, one after another until a length is found,
// at the tail.
constexpr size_t kMpegHeadBlock = 102400;
constexpr size_t kMpegTailBlocks[] = {102400, 1 << 20, 2 << 20};

struct MpegHead {
    int64_t gop = -1;  // T0: the first GOP time code value (-1: none)
    bool hasPts = false;
    uint64_t pts = 0;  // P0: the first time stamp before that GOP
};
struct MpegTail {
    int64_t gop = -1;  // T1: the largest GOP value (-1: none)
    bool hasPts = false;
    uint64_t pts = 0;  // P1: the largest time stamp
};

MpegHead scanMpegHead(const ByteReader& block);
MpegTail scanMpegTail(const ByteReader& block);
// Whole seconds between head and tail; 0 when they give no length.
int64_t mpegLengthSeconds(const MpegHead& head, const MpegTail& tail);

// Reads the head at `start` and tails of growing size at the end of the file
// (each at most the whole file). Returns 0 with `seconds` (0: no length), or
// kParseReadError when a block cannot be read.
int readMpegLength(MediaFile& file, uint64_t start, uint64_t fileSize, int64_t& seconds);

}  // namespace velloran::media
