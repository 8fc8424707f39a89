// MPEG-1 and MPEG-2 video: program streams, transport streams, elementary
// streams and VCD files (RIFF form "CDXA").
#pragma once

#include "media/media_file.h"
#include "media/media_info.h"

namespace velloran::media {

// Picture size, frame rate, screen ratio and kind from the first sequence
// header, the audio from the first audio packet, the length from time codes
// or time stamps at the head and the tail of the file.
int ParseMpegVideo(MediaInfo* info, MediaFile* file, int64_t start);

constexpr size_t kMpegVideoRead = 51200;
// The scan for start codes stops once a block starts past this position.
constexpr uint64_t kMpegVideoScanLimit = 4999999;

// Audio packets handed to the MPEG audio or AC-3 parser, each of which scans
// on from the packet for a frame: after this many that gave none, no more are
// tried (a stream of undecodable packets would otherwise cost a scan each).
constexpr int kMpegVideoMaxAudioTries = 8;

// Video kinds (videoCodecId) and the VCD container id.
constexpr int32_t kMpeg1VideoId = 6;
constexpr int32_t kMpeg2TsVideoId = 7;
constexpr int32_t kMpeg2PsVideoId = 8;
constexpr int32_t kContainerMpeg1 = 7;
constexpr int32_t kContainerMpeg2 = 8;
constexpr int32_t kContainerVcd = 20;

}  // namespace velloran::media
