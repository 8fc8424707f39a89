/*
 * Turns a window's descriptor into key=value lines and parses them back, checks through /proc
 * whether the process that registered a window still runs, builds window ids and the paths of a
 * window's .win and .sock files, and packs and unpacks the fixed-size frame header in
 * little-endian byte order. The endpoint writes its descriptor with encodeDescriptor, binds its
 * socket through makeAddress and exchanges frames with encodeHeader and decodeHeader. A caller of
 * makeAddress must call closeAddress once the bind or connect is done.
 */
#include "platform/window_bus_wire.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/text.h"

namespace velloran::platform::bus_detail {

namespace {

// Writes the least significant byte first, so the wire format does not depend on the host's byte
// order: put32(p, 0x01020304) stores 04 03 02 01.
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
    uint32_t v = 0;
    // Starts from the highest byte and shifts left, which undoes put32: the bytes 04 03 02 01 give
    // back 0x01020304.
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
uint64_t get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

// One line per field. A child line holds the class and the text separated by a tab, which
// decodeDescriptor splits at the first tab.
std::string encodeDescriptor(const Descriptor& d) {
    std::string out;
    out += "pid=" + std::to_string(d.pid) + "\n";
    out += "start=" + std::to_string(d.startTime) + "\n";
    out += "created=" + std::to_string(d.created) + "\n";
    out += "title=" + percentEscape(d.title) + "\n";
    out += "class=" + percentEscape(d.className) + "\n";
    for (const ChildWindow& c : d.children) {
        out += "child=" + percentEscape(c.className) + "\t" + percentEscape(c.text) + "\n";
    }
    return out;
}

bool decodeDescriptor(const std::string& text, Descriptor& d) {
    // Resetting first makes absent keys keep their defaults. Lines without '=' and unknown keys
    // are skipped, a repeated key overwrites the earlier one, and child lines accumulate.
    d = Descriptor{};
    bool havePid = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + pos, end - pos);
        // A last line without a newline ends at text.size(), so pos goes one past the end and the
        // loop stops.
        pos = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        if (key == "pid") {
            d.pid = std::strtol(std::string(value).c_str(), nullptr, 10);
            // The last pid line decides. "pid=abc" or "pid=0" parse to 0 and make the whole decode
            // fail.
            havePid = d.pid > 0;
        } else if (key == "start") {
            d.startTime = std::strtoull(std::string(value).c_str(), nullptr, 10);
        } else if (key == "created") {
            d.created = std::strtoull(std::string(value).c_str(), nullptr, 10);
        } else if (key == "title") {
            d.title = percentUnescape(value);
        } else if (key == "class") {
            d.className = percentUnescape(value);
        } else if (key == "child") {
            const size_t tab = value.find('\t');
            // A child line without a tab is dropped rather than failing the descriptor.
            if (tab == std::string_view::npos) continue;
            d.children.push_back(
                {percentUnescape(value.substr(0, tab)), percentUnescape(value.substr(tab + 1))});
        }
    }
    // Success only means a positive pid was seen; the title and class may still be empty.
    return havePid;
}

unsigned long long processStartTime(long pid) {
    std::string stat;
    if (!readFile("/proc/" + std::to_string(pid) + "/stat", stat)) return 0;
    // The command name (field 2) may hold blanks and parentheses: the fields
    // that follow start after its last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> fields;
    size_t pos = close + 1;
    // Counting from after ')', index 0 is the state (field 3) and index 19 is the start time
    // (field 22), so at most 20 fields are collected.
    while (pos < stat.size() && fields.size() < 20) {
        while (pos < stat.size() && stat[pos] == ' ') ++pos;
        const size_t end = stat.find(' ', pos);
        fields.push_back(stat.substr(pos, end == std::string::npos ? end : end - pos));
        if (end == std::string::npos) break;
        pos = end;
    }
    if (fields.size() < 20) return 0;
    if (fields[0] == "Z" || fields[0] == "X") return 0;  // ended, not yet reaped
    const unsigned long long start = std::strtoull(fields[19].c_str(), nullptr, 10);
    // A real start time of 0 is reported as 1, because 0 already means "not running".
    return start == 0 ? 1 : start;
}

bool ownerAlive(const Descriptor& d) {
    const unsigned long long start = processStartTime(d.pid);
    // A descriptor whose start time is 0 accepts any running process with that pid. Otherwise the
    // times must match, so a reused pid with another start time counts as dead.
    return start != 0 && (d.startTime == 0 || start == d.startTime);
}

bool validId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              c == '-')) {
            return false;
        }
    }
    return true;
}

std::string newWindowId() {
    static std::atomic<unsigned> counter{0};
    uint32_t random = 0;
    // If getrandom fails, bits of a stack address are used instead. The id looks like
    // "4242-1-0000abcd": pid, per-process atomic counter, eight hex digits. Each of these
    // characters passes validId.
    if (getrandom(&random, sizeof random, 0) != sizeof random) {
        random = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&random));
    }
    char id[64];
    std::snprintf(id, sizeof id, "%ld-%u-%08x", static_cast<long>(getpid()), ++counter, random);
    return id;
}

std::string descriptorPath(const std::string& folder, const std::string& id) {
    return joinPath(folder, id + ".win");
}

std::string socketPath(const std::string& folder, const std::string& id) {
    return joinPath(folder, id + ".sock");
}

bool makeAddress(const std::string& path, sockaddr_un& address, socklen_t& length, int* dirFd) {
    *dirFd = -1;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::string reachable = path;
    // The size check uses >= because sun_path must also hold the terminating NUL. A longer path is
    // reached through an O_PATH descriptor of its directory. The call fails when the path has no
    // slash or the shortened form is still too long.
    if (path.size() >= sizeof address.sun_path) {
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos) return false;
        *dirFd = ::open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (*dirFd < 0) return false;
        reachable = "/proc/self/fd/" + std::to_string(*dirFd) + path.substr(slash);
        if (reachable.size() >= sizeof address.sun_path) {
            closeAddress(*dirFd);
            *dirFd = -1;
            return false;
        }
    }
    std::memcpy(address.sun_path, reachable.c_str(), reachable.size() + 1);
    // The length counts the NUL as well as the path.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + reachable.size() + 1);
    return true;
}

void closeAddress(int dirFd) {
    if (dirFd >= 0) ::close(dirFd);
}

// Offsets: magic 0, type 4, msg 8, child 12, wParam 16, lParam 24, copyDataId 32, seq 40,
// dataLength 48, zero 52, for 56 bytes in all. A child of -1 is stored as 0xFFFFFFFF and restored
// by the signed cast.
void encodeHeader(const FrameHeader& h, uint8_t out[kHeaderSize]) {
    put32(out, kFrameMagic);
    put32(out + 4, h.type);
    put32(out + 8, h.msg);
    put32(out + 12, static_cast<uint32_t>(h.child));
    put64(out + 16, h.wParam);
    put64(out + 24, static_cast<uint64_t>(h.lParam));
    put64(out + 32, h.copyDataId);
    put64(out + 40, h.seq);
    put32(out + 48, h.dataLength);
    put32(out + 52, 0);
}

bool decodeHeader(const uint8_t in[kHeaderSize], FrameHeader& h) {
    if (get32(in) != kFrameMagic) return false;
    h.type = get32(in + 4);
    h.msg = get32(in + 8);
    h.child = static_cast<int32_t>(get32(in + 12));
    h.wParam = get64(in + 16);
    h.lParam = static_cast<int64_t>(get64(in + 24));
    h.copyDataId = get64(in + 32);
    h.seq = get64(in + 40);
    h.dataLength = get32(in + 48);
    // An unknown type or a length over kMaxPayload fails before any payload is buffered. On
    // failure h may already be partly filled.
    return (h.type == kPost || h.type == kSend || h.type == kReply) && h.dataLength <= kMaxPayload;
}

}  // namespace velloran::platform::bus_detail
