#include "shell/radio/station_title.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text.h"

namespace velloran::shell {

namespace {

constexpr char kStationExtension[] = ".pls";
constexpr size_t kFileNameMax = 255;

// The title of one line as read (line end included), or nullopt when the line
// names none.
std::optional<std::string> titleOfLine(std::string_view line) {
    if (line.substr(0, 5) != "Title") return std::nullopt;
    const size_t paren = line.find(')');
    if (paren == std::string_view::npos) return std::nullopt;
    // The text after the line end never counts: "Title=(x)\n" has an empty title.
    size_t end = line.find_first_of("\r\n");
    if (end == std::string_view::npos) end = line.size();
    const size_t start = paren + 2;
    if (start >= end) return std::string();
    std::string_view raw = line.substr(start, end - start);
    if (platform::isValidUtf8(raw)) return platform::cutUtf8(raw, kStationTitleMax);
    return platform::toValidUtf8(raw.substr(0, kStationTitleMax));
}

}  // namespace

std::string readStationTitle(FILE* file) {
    // Lines are taken as a fixed buffer takes them: a longer line goes on in
    // the next read, which is a line of its own for the test.
    char buffer[kStationLineMax + 1];
    while (std::fgets(buffer, sizeof buffer, file)) {
        // Stray NUL bytes end the line the way they end a C string.
        if (auto title = titleOfLine(std::string_view(buffer, std::strlen(buffer)))) return *title;
    }
    return {};
}

std::string stationTitleOf(std::string_view playlist) {
    if (playlist.empty()) return {};
    FILE* file = fmemopen(const_cast<char*>(playlist.data()), playlist.size(), "rb");
    if (!file) return {};
    std::string title = readStationTitle(file);
    std::fclose(file);
    return title;
}

std::optional<std::string> readStationTitleFile(const std::string& path) {
    // Not blocking on open, and only a regular file is read: a pipe or a
    // device dropped into the folder must not hang the page.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    FILE* file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!file) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        std::fprintf(stderr, "fopen error\n%s: %s\n", path.c_str(), std::strerror(error));
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return std::string();
    }
    std::string title = readStationTitle(file);
    std::fclose(file);
    return title;
}

std::string stationNameForTitle(std::string_view title) {
    std::string name(title);
    for (char& c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 30 || std::strchr("\n*./:<>?|", c)) c = ' ';
    }
    if (name.find_first_not_of(' ') == std::string::npos) return {};
    name = platform::cutUtf8(name, kFileNameMax - (sizeof kStationExtension - 1));
    return name + kStationExtension;
}

}  // namespace velloran::shell
