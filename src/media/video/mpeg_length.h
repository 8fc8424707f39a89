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

// The picture rate of the video, from its sequence header.
struct MpegRate {
    double fps = 0;        // pictures a second (0: not known)
    int timecodeRate = 0;  // pictures in a second of a GOP time code: the nominal rate
};

struct MpegHead {
    int64_t gop = -1;  // T0: the first GOP time code, in pictures (-1: none)
    bool hasPts = false;
    uint64_t pts = 0;   // P0: the first time stamp before that GOP (the
                        // earliest of the video stream in a transport stream)
    int videoPid = -1;  // transport streams: the video stream the stamps are from
};
struct MpegTail {
    int64_t gop = -1;         // T1: the largest GOP time code, in pictures (-1: none)
    int64_t gopPictures = 0;  // the pictures that follow that GOP header
    bool hasPts = false;
    uint64_t end = 0;  // P1: where the last stamped picture ends, in 90 kHz ticks after P0
};

MpegHead scanMpegHead(const ByteReader& block, const MpegRate& rate);
MpegTail scanMpegTail(const ByteReader& block, const MpegHead& head, const MpegRate& rate);
// The same over transport packets of `packetSize` bytes (the tail's block may
// start inside a packet): time codes from the first video stream, time
// stamps from its PES packets.
MpegHead scanTransportHead(const ByteReader& block, size_t packetSize, const MpegRate& rate);
MpegTail scanTransportTail(const ByteReader& block, size_t packetSize, const MpegHead& head,
                           const MpegRate& rate);
// Whole seconds between head and tail; 0 when they give no length.
int64_t mpegLengthSeconds(const MpegHead& head, const MpegTail& tail, const MpegRate& rate);

// Reads the head at `start` and tails of growing size at the end of the file
// (each at most the whole file); `packetSize` is 0 for a program or
// elementary stream. Returns 0 with `seconds` (0: no length), or
// kParseReadError when a block cannot be read.
int readMpegLength(MediaFile& file, uint64_t start, uint64_t fileSize, size_t packetSize,
                   const MpegRate& rate, int64_t& seconds);

}  // namespace velloran::media
