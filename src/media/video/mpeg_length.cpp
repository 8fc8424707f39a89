#include "media/video/mpeg_length.h"

#include "media/media_info.h"

#include <algorithm>
#include <string_view>
#include <iterator>

namespace velloran::media {

namespace {

constexpr size_t kPackHeaderBytes = 14;  // an MPEG-2 pack header without stuffing
constexpr std::string_view kStartCode("\0\0\x01", 3);
constexpr std::string_view kPackStart("\0\0\x01\xBA", 4);

// Time code of the GOP header at `k` in sixtieths of a second (the picture
// count is taken as sixtieths, whatever the frame rate).
bool gopValue(const ByteReader& b, size_t k, int64_t& value) {
    uint8_t b4 = 0, b5 = 0, b6 = 0, b7 = 0;
    if (!b.u8(k + 4, b4) || !b.u8(k + 5, b5) || !b.u8(k + 6, b6) || !b.u8(k + 7, b7)) return false;
    const int64_t hours = (b4 >> 2) & 0x1F;
    const int64_t minutes = ((b4 & 3) << 4) | (b5 >> 4);
    const int64_t seconds = ((b5 & 7) << 3) | (b6 >> 5);
    const int64_t pictures = ((b6 & 0x1F) << 1) | (b7 >> 7);
    value = ((hours * 60 + minutes) * 60 + seconds) * 60 + pictures;
    return true;
}

bool isTimedStream(uint8_t id) {
    return id == 0xBD || id == 0xE0 || (id >= 0xC0 && id <= 0xC7) || (id >= 0xD0 && id <= 0xD7);
}

// The presentation time stamp of a PES packet at `k`, when it starts at the
// block's head or right after a pack header and carries one.
bool ptsValue(const ByteReader& b, size_t k, uint64_t& pts) {
    uint8_t id = 0, flags = 0, headerLength = 0;
    if (!b.u8(k + 3, id) || !isTimedStream(id)) return false;
    if (k >= kPackHeaderBytes && !b.matches(k - kPackHeaderBytes, kPackStart)) return false;
    if (!b.u8(k + 7, flags) || !b.u8(k + 8, headerLength)) return false;
    if (!(flags & 0x80) || headerLength <= 4) return false;
    uint8_t p[5];
    for (int n = 0; n < 5; ++n)
        if (!b.u8(k + 9 + n, p[n])) return false;
    pts = (uint64_t((p[0] >> 1) & 7) << 30) | (uint64_t(p[1]) << 22) | (uint64_t(p[2] >> 1) << 15) |
          (uint64_t(p[3]) << 7) | uint64_t(p[4] >> 1);
    return true;
}

// Loads `n` bytes at `pos` into `block`: 0, or the parser's code.
int loadBlock(FileWindow& block, uint64_t pos, size_t n) {
    if (block.load(pos, n) != 0) return kParseOk;
    return block.outOfMemory() ? kParseNoMemory : kParseReadError;
}

}  // namespace

MpegHead scanMpegHead(const ByteReader& block) {
    MpegHead head;
    for (size_t k = block.find(kStartCode); k != ByteReader::npos;
         k = block.find(kStartCode, k + 3)) {
        uint8_t id = 0;
        if (!block.u8(k + 3, id)) break;
        if (id == 0xB8) {
            if (gopValue(block, k, head.gop)) break;
            continue;
        }
        uint64_t pts = 0;
        if (!head.hasPts && ptsValue(block, k, pts)) {
            head.hasPts = true;
            head.pts = pts;
        }
    }
    return head;
}

MpegTail scanMpegTail(const ByteReader& block) {
    MpegTail tail;
    for (size_t k = block.find(kStartCode); k != ByteReader::npos;
         k = block.find(kStartCode, k + 3)) {
        uint8_t id = 0;
        if (!block.u8(k + 3, id)) break;
        int64_t gop = 0;
        uint64_t pts = 0;
        if (id == 0xB8 && gopValue(block, k, gop)) {
            tail.gop = std::max(tail.gop, gop);
        } else if (ptsValue(block, k, pts)) {
            tail.pts = tail.hasPts ? std::max(tail.pts, pts) : pts;
            tail.hasPts = true;
        }
    }
    return tail;
}

int64_t mpegLengthSeconds(const MpegHead& head, const MpegTail& tailIn) {
    MpegTail tail = tailIn;
    if (head.hasPts) {
        tail.pts = tail.hasPts ? std::max(tail.pts, head.pts) : head.pts;
        tail.hasPts = true;
    }
    const bool ptsSpan = head.hasPts && tail.pts != head.pts;
    if (tail.gop < 0 && !ptsSpan) return 0;
    if (tail.gop >= 0 && head.gop >= tail.gop) return 0;
    int64_t seconds = tail.gop >= 0 ? (tail.gop - head.gop) / 60 : 0;
    if (seconds <= 0 && ptsSpan) seconds = int64_t((tail.pts - head.pts) / 90000);
    return seconds > 0 ? seconds : 0;
}

int readMpegLength(MediaFile& file, uint64_t start, uint64_t fileSize, int64_t& seconds) {
    seconds = 0;
    if (start >= fileSize) return kParseReadError;
    FileWindow block(file, std::max(kMpegHeadBlock, std::end(kMpegTailBlocks)[-1]));
    // A file shorter than a block is read whole.
    int code =
        loadBlock(block, start, size_t(std::min<uint64_t>(kMpegHeadBlock, fileSize - start)));
    if (code != kParseOk) return code;
    const MpegHead head = scanMpegHead(block.bytes());
    for (size_t tailSize : kMpegTailBlocks) {
        const uint64_t n = std::min<uint64_t>(tailSize, fileSize);
        code = loadBlock(block, fileSize - n, size_t(n));
        if (code != kParseOk) return code;
        seconds = mpegLengthSeconds(head, scanMpegTail(block.bytes()));
        if (seconds > 0 || n == fileSize) break;  // found, or the tail cannot grow
    }
    return kParseOk;
}

}  // namespace velloran::media
