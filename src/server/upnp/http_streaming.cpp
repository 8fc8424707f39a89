/*
 * Answers HTTP GET and HEAD for catalogue items by key, and reports each transfer. serveMedia
 * looks the key up in the current catalogue snapshot, opens and checks the file, sets the DLNA and
 * range headers with parseRange, maps the file and sends only the requested slice. It then hangs a
 * heap Transfer on two signals of the message: wrote-body-data advances the position and reports
 * at most every 500 ms, and finished sends the final report. freeTransfer deletes the record once
 * both connections are gone. mediaPathOf builds the paths that Browse answers advertise.
 */
#include "server/upnp/http_streaming.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string_view>

#include "platform/text.h"
#include "server/content/object_id.h"
#include "server/server_log.h"

namespace velloran::server {

namespace {

constexpr auto kReportEvery = std::chrono::milliseconds(500);

std::string extensionOf(const std::string& filename) {
    const size_t dot = filename.rfind('.');
    const size_t slash = filename.rfind('/');
    // The extension must follow the last dot of the last path part; "/a.b/song" gives "".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = platform::toLowerAscii(filename.substr(dot + 1));
    for (char c : ext)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return "";
    return ext;
}

bool parseNumber(std::string_view text, uint64_t& out) {
    // Nineteen digits always fit in uint64_t, so the sum below cannot overflow; longer numbers are
    // refused.
    if (text.empty() || text.size() > 19) return false;
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + uint64_t(c - '0');
    }
    return true;
}

// A transfer in progress: what the panel is told about it.
struct Transfer {
    NetworkReports* reports;
    std::string address;
    std::string file;
    uint64_t size;
    uint64_t position;
    bool ended = false;
    // Starts at 2 because serveMedia connects the record to exactly two signals, each with
    // freeTransfer as its destroy notifier.
    int connections = 2;  // the two signal handlers that share the record
    // The zero time point lets the first progress report through the throttle at once.
    std::chrono::steady_clock::time_point lastReport{};

    // Progress reports are throttled to one per kReportEvery. The final report always goes out,
    // and only once, because it sets ended. The state is 1 while the transfer runs and 0 at its
    // end.
    void report(bool final) {
        if (ended) return;
        const auto now = std::chrono::steady_clock::now();
        if (!final && now - lastReport < kReportEvery) return;
        lastReport = now;
        ended = final;
        reports->transfer(address, file, size, position, final ? 0 : 1);
        if (final)
            logLine("transfer ended: " + address + " " + file + " at " + std::to_string(position) +
                    "/" + std::to_string(size));
    }
};

void onWroteBodyData(SoupServerMessage*, guint chunk, gpointer data) {
    auto* t = static_cast<Transfer*>(data);
    // chunk is the bytes just written. position starts at the range's first byte, so it is an
    // offset in the file, not a count of bytes sent.
    t->position += chunk;
    t->report(false);
}

void onFinished(SoupServerMessage*, gpointer data) {
    static_cast<Transfer*>(data)->report(true);
}

void freeTransfer(gpointer data, GClosure*) {
    // Both signal connections share the record; the last one to go frees it.
    auto* t = static_cast<Transfer*>(data);
    if (--t->connections == 0) delete t;
}

void fail(SoupServerMessage* msg, guint status) {
    soup_server_message_set_status(msg, status, nullptr);
    // An empty static body, so error replies carry no content.
    soup_server_message_set_response(msg, "text/plain", SOUP_MEMORY_STATIC, "", 0);
}

}  // namespace

std::string mediaPathOf(uint64_t key, const std::string& filename) {
    std::string path = std::string(kMediaPath) + "/" + keyText(key);
    const std::string ext = extensionOf(filename);
    if (!ext.empty()) path += "." + ext;
    return path;
}

// Examples for a 1000-byte file: "bytes=100-" gives 100..999, "bytes=-200" gives 800..999,
// "bytes=500-2000" gives 500..999, "bytes=1000-" is Unsatisfiable, and "bytes=0-0,5-9" or any
// malformed text is None, which serves the whole file with 200.
RangeCheck parseRange(const std::string& header, uint64_t size, ByteRange& range) {
    constexpr std::string_view kPrefix = "bytes=";
    std::string_view text = header;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.substr(0, kPrefix.size()) != kPrefix) return RangeCheck::None;
    text.remove_prefix(kPrefix.size());
    if (text.find(',') != std::string_view::npos) return RangeCheck::None;  // whole file
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos) return RangeCheck::None;
    std::string_view first = text.substr(0, dash), last = text.substr(dash + 1);
    while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
    uint64_t a = 0, b = 0;
    if (first.empty()) {  // the last N bytes
        if (!parseNumber(last, b)) return RangeCheck::None;
        // A zero-byte suffix, or any suffix of an empty file, cannot be met.
        if (b == 0 || size == 0) return RangeCheck::Unsatisfiable;
        // A suffix longer than the file covers all of it: "-5000" on 1000 bytes gives 0..999.
        range.first = b >= size ? 0 : size - b;
        range.last = size - 1;
        return RangeCheck::Satisfiable;
    }
    if (!parseNumber(first, a)) return RangeCheck::None;
    if (last.empty()) {
        // For an empty file any start is at least size, so the check below answers Unsatisfiable.
        b = size == 0 ? 0 : size - 1;
    } else if (!parseNumber(last, b) || b < a) {
        return RangeCheck::None;
    }
    if (a >= size) return RangeCheck::Unsatisfiable;
    range.first = a;
    // An end past the file is clamped to its last byte; an end before the start was already
    // refused above.
    range.last = b >= size ? size - 1 : b;
    return RangeCheck::Satisfiable;
}

void serveMedia(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                gpointer context) {
    auto* ctx = static_cast<StreamingContext*>(context);
    const std::string method = soup_server_message_get_method(msg);
    // HEAD gets the same status and headers as GET but no body.
    const bool head = method == "HEAD";
    if (!head && method != "GET") {
        fail(msg, SOUP_STATUS_METHOD_NOT_ALLOWED);
        return;
    }
    // "/media/<16 hex digits>" with an optional extension, nothing else.
    std::string_view rest = path ? path : "";
    std::optional<uint64_t> key;
    if (rest.substr(0, 7) == "/media/") {
        rest.remove_prefix(7);
        // Only the text before the first dot selects the row; the extension is not checked.
        key = parseKeyText(rest.substr(0, std::min<size_t>(rest.find('.'), rest.size())));
    }
    // A path outside "/media/", a key that does not parse, or a key with no row in the snapshot
    // all give 404.
    const CatalogueRow* row = key ? ctx->content->directory->snapshot().row(*key) : nullptr;
    if (!row) {
        fail(msg, SOUP_STATUS_NOT_FOUND);
        return;
    }
    // O_NONBLOCK keeps open from waiting on a special file such as a FIFO, and S_ISREG below turns
    // such files away.
    const int fd = ::open(row->filename.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        fail(msg, SOUP_STATUS_NOT_FOUND);
        return;
    }
    const uint64_t size = uint64_t(st.st_size);
    const ItemDetails& details = ctx->content->details.get(*key, row->filename, row->kind);

    SoupMessageHeaders* request = soup_server_message_get_request_headers(msg);
    SoupMessageHeaders* response = soup_server_message_get_response_headers(msg);
    soup_message_headers_replace(response, "Accept-Ranges", "bytes");
    const std::string info = protocolInfoOf(details.mime, details.dlnaProfile);
    soup_message_headers_replace(response, "contentFeatures.dlna.org",
                                 info.substr(info.rfind(':') + 1).c_str());
    const bool picture = details.mime.rfind("image/", 0) == 0;
    const char* askedMode = soup_message_headers_get_one(request, "transferMode.dlna.org");
    // Pictures default to Interactive and everything else to Streaming. A client's requested mode
    // is echoed only when it is one of the three DLNA modes.
    std::string mode = picture ? "Interactive" : "Streaming";
    if (askedMode && (std::string_view(askedMode) == "Streaming" ||
                      std::string_view(askedMode) == "Interactive" ||
                      std::string_view(askedMode) == "Background"))
        mode = askedMode;
    soup_message_headers_replace(response, "transferMode.dlna.org", mode.c_str());

    // The default range is the whole file; for an empty file it reads 0..0, but length is forced
    // to 0 below.
    ByteRange range{0, size == 0 ? 0 : size - 1};
    const char* rangeHeader = soup_message_headers_get_one(request, "Range");
    const RangeCheck check = rangeHeader ? parseRange(rangeHeader, size, range) : RangeCheck::None;
    if (check == RangeCheck::Unsatisfiable) {
        ::close(fd);
        soup_message_headers_replace(response, "Content-Range",
                                     ("bytes */" + std::to_string(size)).c_str());
        fail(msg, SOUP_STATUS_REQUESTED_RANGE_NOT_SATISFIABLE);
        return;
    }
    // Inclusive ends: a range of 100..999 gives 900 bytes.
    const uint64_t length = size == 0 ? 0 : range.last - range.first + 1;
    soup_server_message_set_status(
        msg, check == RangeCheck::Satisfiable ? SOUP_STATUS_PARTIAL_CONTENT : SOUP_STATUS_OK,
        nullptr);
    // Content-Range is sent only with 206 answers.
    if (check == RangeCheck::Satisfiable)
        soup_message_headers_set_content_range(response, goffset(range.first), goffset(range.last),
                                               goffset(size));
    soup_message_headers_set_content_type(response, details.mime.c_str(), nullptr);
    soup_message_headers_set_content_length(response, goffset(length));

    // HEAD requests and empty files end here, with headers only; the descriptor is closed because
    // nothing will be read.
    if (head || length == 0) {
        ::close(fd);
        return;
    }
    GError* error = nullptr;
    GMappedFile* mapped = g_mapped_file_new_from_fd(fd, FALSE, &error);
    ::close(fd);
    if (!mapped) {
        logLine(std::string("cannot read a served file: ") + (error ? error->message : "?"));
        g_clear_error(&error);
        fail(msg, SOUP_STATUS_INTERNAL_SERVER_ERROR);
        return;
    }
    // whole holds the mapping, and part holds whole. Each unref here drops only this function's
    // reference, so the mapped data lives until the body releases part.
    GBytes* whole = g_mapped_file_get_bytes(mapped);
    g_mapped_file_unref(mapped);
    GBytes* part = g_bytes_new_from_bytes(whole, gsize(range.first), gsize(length));
    g_bytes_unref(whole);
    SoupMessageBody* body = soup_server_message_get_response_body(msg);
    soup_message_body_append_bytes(body, part);
    g_bytes_unref(part);

    // The record starts at range.first and carries the full file size, so reports show a position
    // within the file.
    auto* transfer = new Transfer{
        ctx->reports,
        soup_server_message_get_remote_host(msg) ? soup_server_message_get_remote_host(msg) : "",
        row->filename, size, range.first};
    logLine("transfer: " + transfer->address + " " + row->filename + " from " +
            std::to_string(range.first) + " (" + std::to_string(length) + " bytes)");
    // This first report goes out at once, because lastReport is still zero.
    transfer->report(false);
    g_signal_connect_data(msg, "wrote-body-data", G_CALLBACK(onWroteBodyData), transfer,
                          freeTransfer, GConnectFlags(0));
    g_signal_connect_data(msg, "finished", G_CALLBACK(onFinished), transfer, freeTransfer,
                          GConnectFlags(0));
}

}  // namespace velloran::server
