#include "platform/ini.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace velloran::platform {

namespace {

// A file as lines, with what a rewrite must keep: the line ends and a UTF-8
// byte-order mark. A UTF-16 file is converted on reading and written back as
// UTF-8 (the program's own encoding for INI files).
struct IniFile {
    std::vector<std::string> lines;
    bool crlf = false;
    bool utf8Bom = false;
};

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

bool loadIni(const std::string& path, IniFile& ini) {
    std::string raw;
    if (!readFile(path, raw)) return false;
    std::string text;
    if (startsWith(raw, "\xEF\xBB\xBF")) {
        ini.utf8Bom = true;
        text = raw.substr(3);
    } else if (startsWith(raw, "\xFF\xFE")) {
        text = utf16BytesToUtf8(std::string_view(raw).substr(2), false);
    } else if (startsWith(raw, "\xFE\xFF")) {
        text = utf16BytesToUtf8(std::string_view(raw).substr(2), true);
    } else {
        text = std::move(raw);
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            if (ini.lines.empty()) ini.crlf = true;
        }
        ini.lines.push_back(std::move(line));
        start = end + 1;
    }
    return true;
}

// "[name]" gives name; false for any other line.
bool sectionOf(std::string_view line, std::string_view& name) {
    line = trim(line);
    if (line.empty() || line.front() != '[') return false;
    line.remove_prefix(1);
    const size_t close = line.find(']');
    name = trim(close == std::string_view::npos ? line : line.substr(0, close));
    return true;
}

// "key = value" gives key and value (both trimmed); false for blank lines,
// comments and lines without '='.
bool entryOf(std::string_view line, std::string_view& key, std::string_view& value) {
    line = trim(line);
    if (line.empty() || line.front() == ';') return false;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = trim(line.substr(0, eq));
    value = trim(line.substr(eq + 1));
    return true;
}

// The line index of the key's entry, and of the section's header (-1 when missing).
struct Location {
    long section = -1;
    long entry = -1;
    long lastInSection = -1;  // last non-blank line of the section
};

Location locate(const IniFile& ini, std::string_view section, std::string_view key) {
    Location at;
    bool inside = false;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        std::string_view name;
        if (sectionOf(ini.lines[i], name)) {
            if (inside) break;  // only the first section of that name counts
            inside = equalsIgnoreCase(name, section);
            if (inside) at.section = at.lastInSection = static_cast<long>(i);
            continue;
        }
        if (!inside) continue;
        if (!trim(ini.lines[i]).empty()) at.lastInSection = static_cast<long>(i);
        std::string_view k, v;
        if (at.entry < 0 && entryOf(ini.lines[i], k, v) && equalsIgnoreCase(k, key)) {
            at.entry = static_cast<long>(i);
        }
    }
    return at;
}

bool findValue(const std::string& path, std::string_view section, std::string_view key,
               std::string& value) {
    IniFile ini;
    if (!loadIni(path, ini)) return false;
    const Location at = locate(ini, section, key);
    if (at.entry < 0) return false;
    std::string_view k, v;
    entryOf(ini.lines[static_cast<size_t>(at.entry)], k, v);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    value = std::string(v);
    return true;
}

// Serialises the read-modify-write of one file between processes and
// threads, so that two writers never lose each other's change. The lock file
// lives with the named mutexes, keyed by the file's full path, and never
// beside the INI file itself. Its name starts with a '.', which a mutex's
// file name never does.
class WriteLock {
  public:
    explicit WriteLock(const std::string& path) {
        const std::string folder = mutexDirectory();
        if (folder.empty()) return;
        std::string full = path;
        const size_t slash = path.rfind('/');
        const std::string parent = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        if (char* real = realpath(parent.c_str(), nullptr)) {
            full = joinPath(real, slash == std::string::npos ? path : path.substr(slash + 1));
            std::free(real);
        }
        uint64_t hash = 14695981039346656037ull;
        for (unsigned char c : full) hash = (hash ^ c) * 1099511628211ull;
        char name[40];
        std::snprintf(name, sizeof name, ".ini-%016llx.lock",
                      static_cast<unsigned long long>(hash));
        fd_ = ::open(joinPath(folder, name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return;
        while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~WriteLock() {
        if (fd_ >= 0) ::close(fd_);
    }

  private:
    int fd_ = -1;
};

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

std::string iniReadString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view defaultText, size_t bufferSize) {
    if (bufferSize == 0) return {};
    std::string value;
    if (!findValue(path, section, key, value)) {
        // The default loses its trailing blanks, as values do.
        while (!defaultText.empty() && (defaultText.back() == ' ' || defaultText.back() == '\t')) {
            defaultText.remove_suffix(1);
        }
        value = std::string(defaultText);
    }
    return cutUtf8Characters(toValidUtf8(value), bufferSize - 1);
}

int iniReadInt(const std::string& path, std::string_view section, std::string_view key,
               int defaultValue) {
    std::string value;
    if (!findValue(path, section, key, value)) return defaultValue;
    size_t pos = 0;
    bool negative = false;
    if (pos < value.size() && (value[pos] == '-' || value[pos] == '+')) {
        negative = value[pos] == '-';
        ++pos;
    }
    long long result = 0;
    for (; pos < value.size() && value[pos] >= '0' && value[pos] <= '9'; ++pos) {
        result = result * 10 + (value[pos] - '0');
        if (result > static_cast<long long>(INT_MAX) + 1)
            result = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) result = -result;
    if (result > INT_MAX) result = INT_MAX;
    return static_cast<int>(result);
}

bool iniWriteString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value) {
    // A line break in any part, a '=' in the key or a ']' in the section name
    // would write lines that read back as other entries: refused.
    section = trim(section);
    key = trim(key);
    if (section.empty() || key.empty() || hasLineBreak(section) || hasLineBreak(key) ||
        hasLineBreak(value) || section.find(']') != std::string_view::npos ||
        key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';') {
        return false;
    }
    WriteLock lock(path);
    IniFile ini;
    loadIni(path, ini);  // a missing file starts empty
    const Location at = locate(ini, section, key);
    if (at.entry >= 0) {
        std::string_view oldKey, oldValue;
        entryOf(ini.lines[static_cast<size_t>(at.entry)], oldKey, oldValue);
        ini.lines[static_cast<size_t>(at.entry)] = std::string(oldKey) + "=" + std::string(value);
    } else {
        std::string entry = std::string(key) + "=" + std::string(value);
        if (at.section >= 0) {
            ini.lines.insert(ini.lines.begin() + at.lastInSection + 1, std::move(entry));
        } else {
            ini.lines.push_back("[" + std::string(section) + "]");
            ini.lines.push_back(std::move(entry));
        }
    }
    const char* eol = ini.crlf ? "\r\n" : "\n";
    std::string out = ini.utf8Bom ? "\xEF\xBB\xBF" : "";
    // A file that ended without a line end gets one.
    for (const std::string& line : ini.lines) {
        out += line;
        out += eol;
    }
    return writeFileAtomic(path, out);
}

}  // namespace velloran::platform
