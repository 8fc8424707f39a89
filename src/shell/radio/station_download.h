// Downloading a station: the playlist behind an accepted link is fetched
// with libcurl (http and https only, TLS verified, redirects limited, a
// time-out and a size cap), named after the station's title, and written
// into the station folder in one atomic step. A failed or cancelled download
// leaves no file behind and replaces no station.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "shell/radio/dropped_link.h"

namespace velloran::shell {

struct StationDownloadOptions {
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds timeout{30'000};  // the whole transfer
    uint64_t maxBytes = 1024 * 1024;            // a station playlist is a few hundred bytes
    long maxRedirects = 5;
};

enum class StationDownloadStatus {
    Added,     // a new station file
    Replaced,  // an existing station of the same name was replaced
    Ignored,   // the text was no station link; nothing was done
    Refused,   // an unsafe link or name
    TooLarge,  // the body passed the size cap
    TimedOut,
    HttpError,     // the server answered with an error status
    NetworkError,  // no connection, TLS failure, too many redirects, ...
    Empty,         // the server sent nothing
    WriteFailed,   // the station folder could not be written
    Cancelled,
};

struct StationDownloadResult {
    StationDownloadStatus status = StationDownloadStatus::Ignored;
    std::string url;
    std::string stationName;  // the file name in the station folder once written
    std::string title;        // the station's title ("" when it has none)
    long httpStatus = 0;
    std::string message;  // one sentence for the user
    bool ok() const {
        return status == StationDownloadStatus::Added || status == StationDownloadStatus::Replaced;
    }
};

// Called from the downloading thread with the bytes received so far.
using StationDownloadProgress = std::function<void(uint64_t received)>;

// Downloads an accepted link into `folder` (created when missing). The file
// takes the name of the station's title, or the link's own name when the
// playlist has no usable title.
StationDownloadResult downloadStation(const DroppedLink& link, const std::string& folder,
                                      const StationDownloadOptions& options = {},
                                      const std::atomic<bool>* cancel = nullptr,
                                      const StationDownloadProgress& progress = {});

// A dropped text from start to end: accepted (or not) and downloaded.
StationDownloadResult addStationFromText(std::string_view text, const std::string& folder,
                                         const StationDownloadOptions& options = {},
                                         const std::atomic<bool>* cancel = nullptr,
                                         const StationDownloadProgress& progress = {});

// Where a playlist of this title lands: its title's name, or `targetName`.
std::string stationNameFor(std::string_view playlist, const std::string& targetName);

}  // namespace velloran::shell
