// Small media files built in code for the parser tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velloran::media::test {

// Byte helpers.
std::string be16(uint16_t v);
std::string be32(uint32_t v);
std::string le16(uint16_t v);
std::string le32(uint32_t v);
std::string le64(uint64_t v);
std::string synchsafe(uint32_t v);
std::string utf16le(std::u16string_view text, bool bom);
std::string utf16be(std::u16string_view text, bool bom);

// MPEG audio. version: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5; layer 1..3.
std::string mpegHeader(int version, int layer, int bitrateIndex, int rateIndex, int mode,
                       bool padding = false);
// A whole frame (header, zero body) of the length the header gives.
std::string mpegFrame(int version, int layer, int bitrateIndex, int rateIndex, int mode,
                      bool padding = false);
// `count` MPEG-1 layer III 128 kbit/s 44100 Hz joint-stereo frames (417 bytes each).
std::string mpegFrames(int count);
// An MPEG-1 layer III stereo frame carrying a Xing header (frames and bytes).
std::string xingFrame(uint32_t frames, uint32_t bytes);

// ID3v2: frames are built with id3Frame for the tag's version.
std::string id3Frame(int version, std::string_view id, std::string_view payload);
std::string id3Tag(int version, const std::vector<std::string>& frames, size_t padding = 0,
                   uint8_t flags = 0);
std::string id3v1(std::string_view title, std::string_view artist, std::string_view album,
                  std::string_view year, std::string_view comment, uint8_t genre);

// RIFF (or RIFX) WAVE from chunks made with riffChunk.
std::string riffChunk(std::string_view id, std::string_view body, bool bigEndian = false);
std::string wavFmt(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t byteRate, uint16_t bits,
                   bool bigEndian = false);
std::string riffWave(const std::vector<std::string>& chunks, bool bigEndian = false);
// A data chunk header claiming `size` bytes, followed by only `present` of them.
std::string dataChunkHeader(uint32_t size, bool bigEndian = false);

// AIFF with a COMM chunk (rate as an 80-bit extended value) and an SSND chunk.
std::string extended80(uint32_t rate);
std::string aiff(uint16_t channels, uint16_t bits, uint32_t rate, uint32_t ssndSize,
                 const std::vector<std::string>& before = {});

// An Ogg page.
std::string oggPage(uint64_t granule, uint32_t sequence, const std::vector<std::string>& packets);
std::string vorbisId(uint8_t channels, uint32_t rate, uint32_t nominalBitrate);
std::string vorbisComments(std::string_view vendor, const std::vector<std::string>& comments);

// ASF objects.
std::string asfObject(const uint8_t (&guid)[16], std::string_view body);
std::string asfHeader(const std::vector<std::string>& objects);
std::string asfFileProperties(uint64_t sendDuration100ns, uint32_t flags, uint32_t maxBitrate);
std::string asfAudioStream(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t bytesPerSec,
                           uint16_t bits);
std::string asfVideoStream(uint32_t width, uint32_t height, std::string_view fourcc);
std::string asfContentDescription(std::u16string_view title, std::u16string_view author);
std::string asfExtendedDescriptor(std::u16string_view name, uint16_t type, std::string_view value);
std::string asfExtendedContent(const std::vector<std::string>& descriptors);
std::string asfCodecList(const std::vector<std::pair<uint16_t, std::u16string>>& codecs);

// A fresh temporary folder, removed with its content at destruction; sets
// VELLORAN_PLATFORM_ROOT to a folder inside it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const;
    std::string write(std::string_view name, std::string_view bytes) const;

  private:
    std::string path_;
};

std::string readAll(const std::string& path);

}  // namespace velloran::media::test
