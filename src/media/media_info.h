// The record that every format parser fills, and its lookups by key name.
//
// Strings are UTF-8 (text read from files is converted when it is parsed) and
// absent until a parser sets them. Callers read values through
// GetMediaNumber/GetMediaString rather than through the fields.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velloran::media {

// Return codes shared by every parser and by the probe.
constexpr int kParseOk = 0;
constexpr int kParseUnusable = 1;  // signature found, file incomplete or unusable
constexpr int kParseNoMemory = 2;
constexpr int kParseNotThisFormat = -1;  // also a null record or file
constexpr int kParseReadError = -2;      // seek failure or short read

// Format codes (high byte: 0x1xx video, 0x2xx audio, 0x4xx image).
constexpr uint32_t kFormatAvi = 0x110;
constexpr uint32_t kFormatMpegVideo = 0x107;
constexpr uint32_t kFormatMov = 0x113;
constexpr uint32_t kFormatRealMedia = 0x116;
constexpr uint32_t kFormatWav = 0x201;
constexpr uint32_t kFormatMpegAudio = 0x205;
constexpr uint32_t kFormatAiff = 0x208;
constexpr uint32_t kFormatWma = 0x209;
constexpr uint32_t kFormatOgg = 0x20B;
constexpr uint32_t kFormatAc3 = 0x20C;
constexpr uint32_t kFormatWmv = 0x20F;
constexpr uint32_t kFormatGif = 0x417;
constexpr uint32_t kFormatTiff = 0x418;
constexpr uint32_t kFormatJpeg = 0x419;
constexpr uint32_t kFormatPng = 0x41A;
constexpr uint32_t kFormatJp2 = 0x41B;
constexpr uint32_t kFormatBmp = 0x41C;

// Container ids.
constexpr int32_t kContainerJpeg = 1;
constexpr int32_t kContainerJp2 = 2;
constexpr int32_t kContainerGif = 3;
constexpr int32_t kContainerPng = 4;
constexpr int32_t kContainerBmp = 5;
constexpr int32_t kContainerTiff = 6;
constexpr int32_t kContainerAvi = 9;
constexpr int32_t kContainerMov = 10;
constexpr int32_t kContainerOgg = 11;
constexpr int32_t kContainerAsf = 12;
constexpr int32_t kContainerRealMedia = 13;
constexpr int32_t kContainerWav = 14;
constexpr int32_t kContainerAiff = 15;
constexpr int32_t kContainerMpegAudio = 16;
constexpr int32_t kContainerLpcm = 17;
constexpr int32_t kContainerAc3 = 18;

// Runs a parse step so that no exception leaves the media code: a failed
// allocation (or any other exception) becomes kParseNoMemory.
template <typename Step>
int guardMemory(Step&& step) noexcept {
    try {
        return step();
    } catch (...) {
        return kParseNoMemory;
    }
}

struct Rational {
    uint32_t numerator = 0;
    uint32_t denominator = 0;
};
struct SignedRational {
    int32_t numerator = 0;
    int32_t denominator = 0;
};

// The photo part of the record.
struct ExifInfo {
    Rational exposureTime;
    Rational fNumber;
    char exifVersion[8] = {};  // at most 7 characters and the terminator
    SignedRational shutterSpeed;
    Rational aperture;
    signed char flash = 'N';
    Rational focalLength;
    std::optional<std::string> make;
    std::optional<std::string> model;
    char dateTime[24] = {};  // "year:month:day hour:minute:second" as stored
    int32_t iso = 0;
    Rational digitalZoom;
};

using MediaText = std::optional<std::string>;

struct MediaInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t depth = 0;
    uint32_t bitrate = 0;  // kbit/s
    uint32_t sampleRate = 0;
    uint32_t bitsPerSample = 0;
    double fps = 0;
    int32_t lengthSeconds = 0;
    uint32_t channels = 0;
    MediaText channelType;
    MediaText screenRatio;
    MediaText videoCodec;
    MediaText audioCodec;
    int32_t videoCodecId = 0;
    int32_t audioCodecId = 0;
    int32_t containerId = 0;
    char signatureFound = 'N';
    MediaText album;
    MediaText artist;
    MediaText genre;
    MediaText title;
    MediaText author;
    MediaText year;
    MediaText comment;
    std::string formatName = "UNKNOWN";  // at most 11 characters
    uint32_t formatCode = 0;
    std::unique_ptr<ExifInfo> exif;
};

// Zeroes every field, signatureFound 'N', formatName "UNKNOWN", and allocates
// the ExifInfo. Returns 0, or kParseNoMemory.
int InitMediaInfo(MediaInfo* info);
// Releases every string and the ExifInfo.
void FreeMediaInfo(MediaInfo* info);

// "WIDTH" ... "FLASH" (case-insensitive); -1 for any other key.
double GetMediaNumber(const MediaInfo* info, std::string_view key);
// "ALBUM" ... "DATETIME" (case-insensitive); null when absent or unknown.
const char* GetMediaString(const MediaInfo* info, std::string_view key);

// The key lists in lookup order (for front ends that print every value).
extern const char* const kMediaNumberKeys[17];
extern const char* const kMediaStringKeys[15];

// Stores text in a field, replacing what was there; invalid UTF-8 is repaired.
void setMediaText(MediaText& field, std::string_view text);
void setFormatName(MediaInfo* info, std::string_view name);

}  // namespace velloran::media
