#include "media/video/mpeg_length.h"

#include "media/media_info.h"
#include "media/video/mpeg_transport.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

namespace velloran::media {

namespace {

constexpr size_t kPackHeaderBytes = 14;  // an MPEG-2 pack header without stuffing
constexpr std::string_view kStartCode("\0\0\x01", 3);
constexpr std::string_view kPackStart("\0\0\x01\xBA", 4);
constexpr uint64_t kPtsTicks = 90000;
// Time stamps count modulo 2^33: a stamp is taken as later than P0 when it
// lies less than half the range past it, so a count that wraps between head
// and tail still gives the span.
constexpr uint64_t kPtsMask = (uint64_t(1) << 33) - 1;
constexpr uint64_t kPtsHalf = uint64_t(1) << 32;

// Without a known rate the time code's pictures count as sixtieths.
MpegRate effective(const MpegRate& rate) {
    if (rate.fps > 0 && rate.timecodeRate > 0) return rate;
    return MpegRate{60, 60};
}

// The time code of the GOP header at `k` as a count of pictures.
bool gopValue(const ByteReader& b, size_t k, const MpegRate& rate, int64_t& value) {
    uint8_t b4 = 0, b5 = 0, b6 = 0, b7 = 0;
    if (!b.u8(k + 4, b4) || !b.u8(k + 5, b5) || !b.u8(k + 6, b6) || !b.u8(k + 7, b7)) return false;
    const int64_t hours = (b4 >> 2) & 0x1F;
    const int64_t minutes = ((b4 & 3) << 4) | (b5 >> 4);
    const int64_t seconds = ((b5 & 7) << 3) | (b6 >> 5);
    const int64_t pictures = ((b6 & 0x1F) << 1) | (b7 >> 7);
    value = ((hours * 60 + minutes) * 60 + seconds) * effective(rate).timecodeRate + pictures;
    return true;
}

bool isTimedStream(uint8_t id) {
    return id == 0xBD || id == 0xE0 || (id >= 0xC0 && id <= 0xC7) || (id >= 0xD0 && id <= 0xD7);
}

// The presentation time stamp of a PES packet at `k`, when it starts at the
// block's head or right after a pack header and carries one.
bool ptsValue(const ByteReader& b, size_t k, uint8_t& id, uint64_t& pts) {
    if (!b.u8(k + 3, id) || !isTimedStream(id)) return false;
    if (k >= kPackHeaderBytes && !b.matches(k - kPackHeaderBytes, kPackStart)) return false;
    return pesTimeStamp(b, k, pts);
}

// Ticks from P0 to where the picture or audio packet stamped `pts` ends: a
// picture lasts one frame, an audio packet is counted to its start.
void noteEnd(MpegTail& tail, const MpegHead& head, uint64_t pts, bool video, const MpegRate& rate) {
    if (!head.hasPts) return;
    const uint64_t after = (pts - head.pts) & kPtsMask;
    if (after >= kPtsHalf) return;  // before P0
    const uint64_t end = after + (video ? uint64_t(kPtsTicks / effective(rate).fps) : 0);
    tail.end = tail.hasPts ? std::max(tail.end, end) : end;
    tail.hasPts = true;
}

// Loads `n` bytes at `pos` into `block`: 0, or the parser's code.
int loadBlock(FileWindow& block, uint64_t pos, size_t n) {
    if (block.load(pos, n) != 0) return kParseOk;
    return block.outOfMemory() ? kParseNoMemory : kParseReadError;
}

// The PES streams of a block of transport packets (time stamps of every
// stream, payloads of the video streams only).
std::vector<TransportStream> demuxBlock(const ByteReader& block, size_t packetSize) {
    TransportDemux demux(packetSize, false);
    const size_t first = firstTransportPacket(block, packetSize);
    if (first != ByteReader::npos) demux.feed(block.sub(first, block.remaining(first)));
    return std::move(demux.streams());
}

}  // namespace

MpegHead scanMpegHead(const ByteReader& block, const MpegRate& rate) {
    MpegHead head;
    for (size_t k = block.find(kStartCode); k != ByteReader::npos;
         k = block.find(kStartCode, k + 3)) {
        uint8_t id = 0;
        if (!block.u8(k + 3, id)) break;
        if (id == 0xB8) {
            if (gopValue(block, k, rate, head.gop)) break;
            continue;
        }
        uint64_t pts = 0;
        if (!head.hasPts && ptsValue(block, k, id, pts)) {
            head.hasPts = true;
            head.pts = pts;
        }
    }
    return head;
}

MpegTail scanMpegTail(const ByteReader& block, const MpegHead& head, const MpegRate& rate) {
    MpegTail tail;
    bool inLargestGop = false;
    for (size_t k = block.find(kStartCode); k != ByteReader::npos;
         k = block.find(kStartCode, k + 3)) {
        uint8_t id = 0;
        if (!block.u8(k + 3, id)) break;
        int64_t gop = 0;
        uint64_t pts = 0;
        if (id == 0xB8 && gopValue(block, k, rate, gop)) {
            // The time code says when a GOP begins; its pictures run on.
            inLargestGop = gop >= tail.gop;
            if (inLargestGop) {
                tail.gop = gop;
                tail.gopPictures = 0;
            }
        } else if (id == 0x00) {
            if (inLargestGop) ++tail.gopPictures;
        } else if (ptsValue(block, k, id, pts)) {
            noteEnd(tail, head, pts, id == 0xE0, rate);
        }
    }
    return tail;
}

MpegHead scanTransportHead(const ByteReader& block, size_t packetSize, const MpegRate& rate) {
    MpegHead head;
    for (const TransportStream& s : demuxBlock(block, packetSize)) {
        if (!isVideoStreamId(s.streamId)) continue;
        head.gop = scanMpegHead(ByteReader(s.data), rate).gop;
        head.videoPid = s.pid;
        // The earliest stamp (pictures are sent in decoding order), reckoned
        // from the first one as the count may wrap in between.
        if (!s.stamps.empty()) {
            uint64_t before = 0;
            for (uint64_t pts : s.stamps) {
                const uint64_t back = (s.stamps.front() - pts) & kPtsMask;
                if (back < kPtsHalf) before = std::max(before, back);
            }
            head.hasPts = true;
            head.pts = (s.stamps.front() - before) & kPtsMask;
        }
        break;
    }
    return head;
}

MpegTail scanTransportTail(const ByteReader& block, size_t packetSize, const MpegHead& head,
                           const MpegRate& rate) {
    MpegTail tail;
    for (const TransportStream& s : demuxBlock(block, packetSize)) {
        if (!isVideoStreamId(s.streamId)) continue;
        if (head.videoPid >= 0 && s.pid != head.videoPid) continue;
        const MpegTail codes = scanMpegTail(ByteReader(s.data), MpegHead{}, rate);
        tail.gop = codes.gop;
        tail.gopPictures = codes.gopPictures;
        for (uint64_t pts : s.stamps) noteEnd(tail, head, pts, true, rate);
        break;
    }
    return tail;
}

int64_t mpegLengthSeconds(const MpegHead& head, const MpegTail& tail, const MpegRate& rateIn) {
    const MpegRate rate = effective(rateIn);
    int64_t seconds = 0;
    // Time codes that do not advance say nothing: the time stamps decide.
    if (tail.gop >= 0 && tail.gop > head.gop) {
        const int64_t pictures = tail.gop + tail.gopPictures - std::max<int64_t>(head.gop, 0);
        seconds = int64_t(double(pictures) / rate.fps);
    }
    if (seconds <= 0 && head.hasPts && tail.hasPts) seconds = int64_t(tail.end / kPtsTicks);
    return seconds > 0 ? seconds : 0;
}

int readMpegLength(MediaFile& file, uint64_t start, uint64_t fileSize, size_t packetSize,
                   const MpegRate& rate, int64_t& seconds) {
    seconds = 0;
    if (start >= fileSize) return kParseReadError;
    FileWindow block(file, std::max(kMpegHeadBlock, std::end(kMpegTailBlocks)[-1]));
    // A file shorter than a block is read whole.
    int code =
        loadBlock(block, start, size_t(std::min<uint64_t>(kMpegHeadBlock, fileSize - start)));
    if (code != kParseOk) return code;
    const ByteReader headBlock = block.bytes();
    const MpegHead head =
        packetSize ? scanTransportHead(headBlock, packetSize, rate) : scanMpegHead(headBlock, rate);
    for (size_t tailSize : kMpegTailBlocks) {
        const uint64_t n = std::min<uint64_t>(tailSize, fileSize);
        code = loadBlock(block, fileSize - n, size_t(n));
        if (code != kParseOk) return code;
        const ByteReader tailBlock = block.bytes();
        const MpegTail tail = packetSize ? scanTransportTail(tailBlock, packetSize, head, rate)
                                         : scanMpegTail(tailBlock, head, rate);
        seconds = mpegLengthSeconds(head, tail, rate);
        if (seconds > 0 || n == fileSize) break;  // found, or the tail cannot grow
    }
    return kParseOk;
}

}  // namespace velloran::media
