#include "media/video/mpeg_video.h"

#include "media/audio/ac3.h"
#include "media/audio/mpeg_audio.h"
#include "media/video/mpeg_length.h"
#include "media/video/mpeg_transport.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace velloran::media {

namespace {

// Bytes kept ahead of a start code in the block: a sequence header with both
// quantiser matrices and the next start code, or a PES header with its
// longest header data.
constexpr size_t kHeadroom = 1024;
constexpr size_t kSequenceHeaderBytes = 12;
constexpr size_t kPackSkip = 12;
constexpr std::string_view kStartCode("\0\0\x01", 3);
// Bytes of an audio stream of a transport stream gathered before its parser
// is tried: a few frames at the highest rates.
constexpr size_t kTransportAudioProbe = 8192;

const double kFrameRates[9] = {0,  24000.0 / 1001, 24, 25, 30000.0 / 1001, 30,
                               50, 60000.0 / 1001, 60};
const double kPelAspect[16] = {0,      1.0,    0.6735, 0.7031, 0.7615, 0.8055, 0.8437, 0.8935,
                               0.9157, 0.9815, 1.0255, 1.0695, 1.095,  1.1575, 1.2015, 0};
const char* const kMpeg2Ratios[16] = {nullptr, "1:1",   "4:3",   "16:9",  "2.21:1", nullptr,
                                      "16:9",  nullptr, nullptr, nullptr, nullptr,  nullptr,
                                      nullptr, nullptr, nullptr, nullptr};

struct Scan {
    bool transport = false;
    bool vcd = false;
    bool sequence = false;
    bool audio = false;
    bool mpeg2Pack = false;
    int audioTries = 0;
    uint64_t videoBitrate = 0;  // bit/s
    uint64_t audioBitrate = 0;  // kbit/s
    MpegRate rate;
};

bool inRange(uint8_t v, uint8_t lo, uint8_t hi) {
    return v >= lo && v <= hi;
}

// The sequence header at `j`; false when its aspect code is 0 (passed over).
bool readSequenceHeader(MediaInfo* info, Scan& s, const ByteReader& b, size_t j) {
    uint8_t h[8] = {};
    for (int n = 0; n < 8; ++n) b.u8(j + 4 + n, h[n]);
    const uint8_t aspect = h[3] >> 4;
    if (aspect == 0) return false;
    info->width = (uint32_t(h[0]) << 4) | (h[1] >> 4);
    info->height = (uint32_t(h[1] & 0x0F) << 8) | h[2];
    const uint8_t rateCode = h[3] & 0x0F;
    info->fps = rateCode <= 8 ? kFrameRates[rateCode] : 0;
    s.rate.timecodeRate = int(std::lround(info->fps));
    s.videoBitrate = ((uint64_t(h[4]) << 10) | (uint64_t(h[5]) << 2) | (h[6] >> 6)) * 400;
    s.sequence = true;

    // An extension start code right after the header marks MPEG-2.
    const size_t next = b.find(kStartCode, j + kSequenceHeaderBytes);
    uint8_t code = 0;
    if (next != ByteReader::npos && b.u8(next + 3, code) && code == 0xB5) {
        info->containerId = s.vcd ? kContainerVcd : kContainerMpeg2;
        setMediaText(info->videoCodec, s.transport ? "Mpeg-2 TS" : "Mpeg-2 PS");
        info->videoCodecId = s.transport ? kMpeg2TsVideoId : kMpeg2PsVideoId;
        if (kMpeg2Ratios[aspect]) setMediaText(info->screenRatio, kMpeg2Ratios[aspect]);
        // A sequence extension scales the rate of the code by (n + 1) / (d + 1):
        // 25 x 2 / 5 makes the 10 pictures a second that no code gives.
        uint8_t id = 0, last = 0;
        if (b.u8(next + 4, id) && (id >> 4) == 1 && b.u8(next + 9, last))
            info->fps *= double(((last >> 5) & 3) + 1) / double((last & 0x1F) + 1);
    } else {
        info->containerId = s.vcd ? kContainerVcd : kContainerMpeg1;
        setMediaText(info->videoCodec, "Mpeg-1");
        info->videoCodecId = kMpeg1VideoId;
        const double p = kPelAspect[aspect];
        if (p != 0 && info->height != 0)
            setMediaText(
                info->screenRatio,
                double(info->width) / (p * info->height) >= 1.7777777777777777 ? "16:9" : "4:3");
    }
    s.rate.fps = info->fps;
    return true;
}

void noteAudio(MediaInfo* info, Scan& s, const char* codec, int32_t codecId) {
    s.audioBitrate = info->bitrate;
    info->lengthSeconds = 0;
    s.audio = true;
    if (!info->audioCodec) {
        setMediaText(info->audioCodec, codec);
        info->audioCodecId = codecId;
    }
}

// DVD linear PCM: after the sub-stream id come the frame count, the first
// access unit pointer (2 bytes) and the frame number; the next byte holds the
// sample size (bits 7-6), the rate (bits 5-4) and the channels (bits 2-0).
constexpr size_t kLpcmFormatByte = 5;

void readLpcm(MediaInfo* info, Scan& s, uint8_t format) {
    static const uint32_t kBits[4] = {16, 20, 24, 0};
    static const uint32_t kKiloHertz[4] = {48, 96, 0, 0};
    const uint32_t bits = kBits[format >> 6];
    const uint32_t kHz = kKiloHertz[(format >> 4) & 3];
    const uint32_t channels = (format & 7) + 1u;
    info->bitsPerSample = bits;
    info->sampleRate = kHz * 1000;
    info->channels = channels;
    s.audioBitrate = uint64_t(kHz) * bits * channels;
    if (!info->audioCodec) {
        setMediaText(info->audioCodec, "LPCM");
        info->audioCodecId = 1;
    }
    s.audio = true;
}

void setUnknownAudio(MediaInfo* info) {
    if (info->audioCodec) return;
    setMediaText(info->audioCodec, "unknown");
    info->audioCodecId = 1;
}

// A program, elementary or VCD stream: start codes straight in the file.
int scanProgram(MediaInfo* info, Scan& s, MediaFile* file, FileWindow& window, uint64_t startPos,
                uint64_t fileSize) {
    // The end of the file ends the scan as the scan limit does.
    uint64_t pos = startPos;
    while (window.position() <= kMpegVideoScanLimit && !(s.sequence && s.audio)) {
        size_t i = size_t(pos - window.position());
        // A block shorter than a full read is the last one.
        const bool atEnd =
            window.position() + window.length() >= fileSize || window.length() < kMpegVideoRead;
        if ((window.length() < i || window.length() - i < kHeadroom) && !atEnd) {
            if (window.load(pos, kMpegVideoRead) <= 12) {
                if (window.outOfMemory()) return kParseNoMemory;
                break;
            }
            continue;
        }
        ByteReader b = window.bytes();
        const size_t j = b.find(kStartCode, i);
        if (j == ByteReader::npos) {
            if (atEnd) break;
            // Keep the last bytes: a start code may straddle the blocks.
            pos = window.position() + std::max(i, window.length() - 3);
            window.load(pos, kMpegVideoRead);
            if (window.length() <= 12) break;
            continue;
        }
        pos = window.position() + j;
        if (b.remaining(j) < kHeadroom && !atEnd) continue;  // reload at the start code
        uint8_t code = 0;
        if (!b.u8(j + 3, code)) break;

        if (code == 0xB3 && !s.sequence) {
            if (!b.has(j, kSequenceHeaderBytes)) break;
            if (!readSequenceHeader(info, s, b, j)) {
                pos += 3;
                continue;
            }
            pos += kSequenceHeaderBytes;
        } else if (code == 0xBA && !s.mpeg2Pack) {
            uint8_t mode = 0;
            if (!b.has(j, kPackSkip)) break;
            b.u8(j + 4, mode);
            if (mode >= 0x40) s.mpeg2Pack = true;
            pos += kPackSkip;
        } else if ((inRange(code, 0xC0, 0xC7) || inRange(code, 0xD0, 0xD7) || code == 0xBD) &&
                   !s.audio) {
            uint16_t length = 0;
            uint8_t headerLength = 0;
            if (!b.u16be(j + 4, length) || !b.u8(j + 8, headerLength)) break;
            const uint64_t payload = pos + 9 + headerLength;
            const bool mayTry = s.audioTries < kMpegVideoMaxAudioTries;
            if (code != 0xBD) {
                if (mayTry && ++s.audioTries &&
                    ParseMpegAudio(info, file, int64_t(payload)) == kParseOk)
                    noteAudio(info, s, "MP3", 2);
            } else {
                uint8_t sub = 0, format = 0;
                b.u8(j + 9 + headerLength, sub);
                if (inRange(sub, 0x80, 0x87)) {
                    if (mayTry && ++s.audioTries &&
                        ParseAc3(info, file, int64_t(payload)) == kParseOk)
                        noteAudio(info, s, "AC3", 18);
                } else if (inRange(sub, 0xA0, 0xA7) &&
                           b.u8(j + 9 + headerLength + kLpcmFormatByte, format)) {
                    readLpcm(info, s, format);
                } else {
                    setUnknownAudio(info);
                }
            }
            pos += uint64_t(length) + 6;
        } else {
            pos += 3;
        }
    }
    return kParseOk;
}

// Runs an audio parser over an elementary stream gathered from transport
// packets. It reads the stream as a file of its own, so it would take the
// record's signature flag for its own: that is kept.
int parseGathered(int (*parser)(MediaInfo*, MediaFile*, int64_t), MediaInfo* info,
                  const std::string& data) {
    MediaFile stream(data);
    const char signature = info->signatureFound;
    const int code = parser(info, &stream, 0);
    info->signatureFound = signature;
    return code;
}

// Looks for the sequence header in the video streams gathered so far, from
// where the last look ended.
void findSequenceHeader(MediaInfo* info, Scan& s, TransportStream& t, bool final) {
    const ByteReader b(t.data);
    size_t j = b.find(kStartCode, t.scanned);
    for (; j != ByteReader::npos; j = b.find(kStartCode, j + 3)) {
        if (b.remaining(j) < kHeadroom && !final) break;  // on when more has come
        uint8_t code = 0;
        if (b.u8(j + 3, code) && code == 0xB3 && b.has(j, kSequenceHeaderBytes) &&
            readSequenceHeader(info, s, b, j))
            return;
    }
    // A start code may straddle what came and what comes; what was looked
    // through is let go, so a stream without a sequence header (H.264) does
    // not pile up.
    t.scanned =
        j != ByteReader::npos ? j : std::max(t.scanned, b.size() - std::min<size_t>(b.size(), 3));
    t.data.erase(0, t.scanned);
    t.scanned = 0;
}

void letGo(TransportStream& t) {
    t.keep = false;
    t.data = std::string();
}

// The audio of the first audio stream, as the first audio packet gives it in
// a program stream: streams are taken in the order their packets began, each
// once it has gathered enough (or when no more packets come), and one that
// cannot be read gives way to the next. Private stream 1 carries AC-3 from
// its first byte; anything else there (subtitles, teletext) is no audio and
// is not waited for.
void findAudio(MediaInfo* info, Scan& s, TransportDemux& demux, bool final) {
    for (TransportStream& t : demux.streams()) {
        if (s.audio || s.audioTries >= kMpegVideoMaxAudioTries) return;
        if (isVideoStreamId(t.streamId) || !t.keep) continue;
        const bool mpegAudio = isAudioStreamId(t.streamId);
        if (!mpegAudio) {
            if (t.data.size() < 2 && !final) continue;
            if (t.data.compare(0, 2, "\x0B\x77") != 0) {
                setUnknownAudio(info);
                letGo(t);
                continue;
            }
        }
        if (t.data.size() < kTransportAudioProbe && !final) return;  // the first comes first
        ++s.audioTries;
        if (mpegAudio) {
            if (parseGathered(ParseMpegAudio, info, t.data) == kParseOk)
                noteAudio(info, s, "MP3", 2);
        } else if (parseGathered(ParseAc3, info, t.data) == kParseOk) {
            noteAudio(info, s, "AC3", 18);
        } else {
            setUnknownAudio(info);  // E-AC-3 and the like
        }
        letGo(t);
    }
}

void examineStreams(MediaInfo* info, Scan& s, TransportDemux& demux, bool final) {
    for (TransportStream& t : demux.streams())
        if (isVideoStreamId(t.streamId) && !s.sequence && t.keep)
            findSequenceHeader(info, s, t, final);
    findAudio(info, s, demux, final);
    // What is found no longer needs its stream's bytes.
    for (TransportStream& t : demux.streams())
        if (isVideoStreamId(t.streamId) ? s.sequence : s.audio) letGo(t);
}

// A transport stream: the packets' payloads are gathered per stream, and the
// sequence header and the audio are read from those streams.
int scanTransport(MediaInfo* info, Scan& s, FileWindow& window, uint64_t startPos,
                  uint64_t fileSize, size_t packetSize) {
    TransportDemux demux(packetSize, true);
    uint64_t pos = startPos;
    bool final = false;
    while (!final && !(s.sequence && s.audio)) {
        const size_t n = window.load(pos, kMpegVideoRead);
        if (window.outOfMemory()) return kParseNoMemory;
        const size_t used = n >= packetSize ? demux.feed(window.bytes()) : 0;
        pos += used;
        final = used == 0 || pos >= fileSize || pos > kMpegVideoScanLimit;
        examineStreams(info, s, demux, final);
    }
    return kParseOk;
}

}  // namespace

namespace {

int parseMpegVideo(MediaInfo* info, MediaFile* file, int64_t start) {
    if (!info || !file || !file->isOpen()) return kParseNotThisFormat;
    const uint64_t startPos = start > 0 ? uint64_t(start) : 0;
    PositionRestorer restore(*file, startPos);
    if (start <= 0) info->signatureFound = 'N';
    uint64_t fileSize = 0;
    if (!file->size(fileSize)) return kParseReadError;
    if (fileSize == 0) return kParseNotThisFormat;

    FileWindow window(*file, kMpegVideoRead);
    if (window.load(startPos, kMpegVideoRead) <= 12)
        return window.outOfMemory() ? kParseNoMemory : kParseReadError;
    Scan s;
    size_t packetSize = 0;
    {
        ByteReader b = window.bytes();
        uint8_t first = 0;
        b.u8(0, first);
        // A stream that opens with a start code is a program or elementary
        // stream, whatever its bytes at the places of M2TS sync bytes.
        packetSize = b.matches(0, kStartCode) ? 0 : transportPacketSize(b);
        s.transport = first == 0x47 || packetSize != 0;
        s.vcd = b.matches(0, "RIFF") && b.matches(8, "CDXA");
        if (s.vcd || b.matches(0, kStartCode)) info->signatureFound = 'Y';
    }
    if (startPos > kMpegVideoScanLimit) return kParseNotThisFormat;

    const int scanned = packetSize ? scanTransport(info, s, window, startPos, fileSize, packetSize)
                                   : scanProgram(info, s, file, window, startPos, fileSize);
    if (scanned != kParseOk) return scanned;
    if (!s.sequence) {
        setFormatName(info, "UNKNOWN");
        return kParseNotThisFormat;
    }

    info->bitrate = uint32_t((s.videoBitrate + s.audioBitrate * 1000) / 1000);
    setFormatName(info, "MPEG");
    info->containerId =
        s.vcd ? kContainerVcd
              : (info->videoCodecId == kMpeg1VideoId ? kContainerMpeg1 : kContainerMpeg2);
    info->formatCode = kFormatMpegVideo;

    int64_t seconds = 0;
    int code = readMpegLength(*file, startPos, fileSize, packetSize, s.rate, seconds);
    if (code != kParseOk) return code;
    if (seconds > 0) {
        info->lengthSeconds = int32_t(std::min<int64_t>(seconds, INT32_MAX));
        info->bitrate = uint32_t(fileSize * 8 / uint64_t(seconds) / 1000);
    } else if (info->bitrate != 0) {
        info->lengthSeconds =
            int32_t(std::min<uint64_t>(fileSize / (uint64_t(info->bitrate) * 1000 / 8), INT32_MAX));
    }
    return kParseOk;
}

}  // namespace

// No exception leaves the parser: a failed allocation becomes kParseNoMemory.
int ParseMpegVideo(MediaInfo* info, MediaFile* file, int64_t start) {
    return guardMemory([&] { return parseMpegVideo(info, file, start); });
}

}  // namespace velloran::media
