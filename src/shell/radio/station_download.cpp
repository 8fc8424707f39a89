/*
 * Turns an accepted DroppedLink into a station file. libcurl fetches the body into memory through
 * onBody, while onProgress relays progress and polls the cancel flag. The curl result code is then
 * mapped to a StationDownloadStatus with a message for the user. Only a successful, uncancelled,
 * non-empty transfer is written, under the name stationNameFor picks, so each earlier return
 * leaves the folder as it was, apart from creating it. addStationFromText chains acceptDroppedText
 * and downloadStation.
 */
#include "shell/radio/station_download.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/atomic_file.h"
#include "platform/dir.h"
#include "platform/text.h"
#include "shell/radio/station_list.h"
#include "shell/radio/station_title.h"

namespace velloran::shell {

namespace {

// Sent as the client's name, as the control panel always has.
constexpr char kUserAgent[] = "hello";

// curl_global_init is to run once per process before any easy handle is made, and call_once keeps
// that true when several threads download at the same time.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Shared by both callbacks through WRITEDATA and XFERINFODATA; it lives on downloadStation's stack
// for the whole transfer.
struct Transfer {
    std::string body;
    uint64_t maxBytes = 0;
    bool tooLarge = false;
    const std::atomic<bool>* cancel = nullptr;
    const StationDownloadProgress* progress = nullptr;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // body.size() never passes maxBytes, so the subtraction is the room left: with a 1 MiB cap and
    // 1,048,000 bytes held, 576 bytes remain and a 600-byte chunk is refused.
    if (bytes > transfer->maxBytes - transfer->body.size()) {
        transfer->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    transfer->body.append(data, bytes);
    return bytes;
}

// A non-zero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which is how a cancel set
// on another thread ends a transfer that is in progress.
int onProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->cancel && transfer->cancel->load()) return 1;
    if (transfer->progress && *transfer->progress && received > 0)
        (*transfer->progress)(uint64_t(received));
    return 0;
}

// 30000 ms gives "30 s", while 1500 ms is not a whole number of seconds and stays "1500 ms".
std::string seconds(std::chrono::milliseconds ms) {
    const auto whole = ms.count() / 1000;
    if (whole * 1000 == ms.count()) return std::to_string(whole) + " s";
    return std::to_string(ms.count()) + " ms";
}

// Takes the result by value, so the url already set in it is kept in the returned copy.
StationDownloadResult failure(StationDownloadResult result, StationDownloadStatus status,
                              std::string message) {
    result.status = status;
    result.message = std::move(message);
    return result;
}

}  // namespace

// A playlist whose title yields no name falls back to the name taken from the link.
std::string stationNameFor(std::string_view playlist, const std::string& targetName) {
    std::string byTitle = stationNameForTitle(stationTitleOf(playlist));
    return byTitle.empty() ? targetName : byTitle;
}

StationDownloadResult downloadStation(const DroppedLink& link, const std::string& folder,
                                      const StationDownloadOptions& options,
                                      const std::atomic<bool>* cancel,
                                      const StationDownloadProgress& progress) {
    StationDownloadResult result;
    result.url = link.url;
    if (!link.accepted()) {
        // NoTarget, BadScheme and BadName all become Refused; only texts that the link check
        // ignored stay Ignored.
        const bool ignored = link.status == DroppedLinkStatus::Ignored;
        return failure(result,
                       ignored ? StationDownloadStatus::Ignored : StationDownloadStatus::Refused,
                       link.message);
    }
    if (!ensureStationFolder(folder))
        return failure(result, StationDownloadStatus::WriteFailed,
                       "The station folder " + folder + " cannot be created.");

    initCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl) return failure(result, StationDownloadStatus::NetworkError, "libcurl cannot start.");

    Transfer transfer;
    transfer.maxBytes = options.maxBytes;
    transfer.cancel = cancel;
    transfer.progress = &progress;
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, link.url.c_str());
    // Both the first request and each redirect are limited to http and https, so a redirect to
    // another scheme fails with CURLE_UNSUPPORTED_PROTOCOL below.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, options.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(options.timeout.count()));
    // Refuses bodies whose announced size is over the cap; a body sent without a size is capped by
    // onBody instead.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
    // Keeps libcurl from using signals for its time-outs, as transfers run on threads other than
    // the main one.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // HTTP statuses of 400 and above end the transfer as CURLE_HTTP_RETURNED_ERROR instead of
    // being saved as a playlist.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    // A fresh copy every time, never one from a cache on the way.
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);

    const CURLcode code = curl_easy_perform(curl);
    // Read before curl_easy_cleanup frees the handle; it stays 0 when no response arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.httpStatus);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);

    // The error buffer holds libcurl's detailed text when one was written; otherwise the generic
    // text for the code is used.
    const std::string reason = error[0] ? std::string(error) : curl_easy_strerror(code);
    const std::string cap = std::to_string(options.maxBytes / 1024) + " KiB";
    switch (code) {
        case CURLE_OK:
            break;
        case CURLE_ABORTED_BY_CALLBACK:
            return failure(result, StationDownloadStatus::Cancelled, "The download was cancelled.");
        case CURLE_OPERATION_TIMEDOUT:
            return failure(result, StationDownloadStatus::TimedOut,
                           "The server did not send the playlist in time (" +
                               seconds(options.timeout) + "): " + reason + ".");
        case CURLE_FILESIZE_EXCEEDED:
            return failure(result, StationDownloadStatus::TooLarge,
                           "The playlist is larger than " + cap + ": not a station playlist.");
        case CURLE_HTTP_RETURNED_ERROR:
            return failure(result, StationDownloadStatus::HttpError,
                           "The server answered HTTP " + std::to_string(result.httpStatus) + ".");
        case CURLE_UNSUPPORTED_PROTOCOL:
            return failure(result, StationDownloadStatus::Refused,
                           "The link leads away from http and https: " + reason + ".");
        default:
            // A write error with tooLarge set came from onBody's cap, not from a failed write.
            if (code == CURLE_WRITE_ERROR && transfer.tooLarge)
                return failure(result, StationDownloadStatus::TooLarge,
                               "The playlist is larger than " + cap + ": not a station playlist.");
            return failure(result, StationDownloadStatus::NetworkError,
                           "The playlist could not be downloaded: " + reason + ".");
    }
    // A cancel raised after the last progress call still discards a finished transfer.
    if (cancel && cancel->load())
        return failure(result, StationDownloadStatus::Cancelled, "The download was cancelled.");
    if (transfer.body.empty())
        return failure(result, StationDownloadStatus::Empty, "The server sent an empty playlist.");

    result.title = stationTitleOf(transfer.body);
    result.stationName = stationNameFor(transfer.body, link.targetName);
    const std::string path = platform::joinPath(folder, result.stationName);
    // Checked before writing, because afterwards the file exists either way and Added could not be
    // told apart from Replaced.
    const bool existed = platform::fileExists(path);
    if (!platform::writeFileAtomic(path, transfer.body))
        return failure(result, StationDownloadStatus::WriteFailed,
                       "The station " + result.stationName + " could not be written.");
    result.status = existed ? StationDownloadStatus::Replaced : StationDownloadStatus::Added;
    result.message = (existed ? "Station replaced: " : "Station added: ") + result.stationName;
    return result;
}

StationDownloadResult addStationFromText(std::string_view text, const std::string& folder,
                                         const StationDownloadOptions& options,
                                         const std::atomic<bool>* cancel,
                                         const StationDownloadProgress& progress) {
    return downloadStation(acceptDroppedText(text), folder, options, cancel, progress);
}

}  // namespace velloran::shell
