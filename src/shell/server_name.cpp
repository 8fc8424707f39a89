/*
 * Validates, reads and writes the server's friendly-name file. Reading cuts the content to 200
 * bytes, then at the first NUL, then converts it to valid UTF-8. Writing goes through an atomic
 * file replace.
 */
#include "shell/server_name.h"

#include "platform/atomic_file.h"
#include "platform/dir.h"
#include "platform/text.h"

namespace velloran::shell {

bool isValidServerName(std::string_view name) {
    if (name.empty() || name.front() == ' ') return false;
    // Length counts UTF-16 code units, so a character outside the basic plane counts as two; 63
    // units is the most accepted.
    if (platform::utf8ToUtf16(name).size() >= kServerNameLimit) return false;
    return name.find_first_of(std::string_view("\n*./:<>?|")) == std::string_view::npos;
}

std::optional<std::string> readServerNameFile(const std::string& path) {
    std::string content;
    if (!platform::readFile(path, content)) return std::nullopt;
    // The size cut comes before the NUL search, so a NUL after byte 200 has no effect.
    if (content.size() > kServerNameFileReadSize) content.resize(kServerNameFileReadSize);
    if (auto nul = content.find('\0'); nul != std::string::npos) content.resize(nul);
    return platform::toValidUtf8(content);
}

bool writeServerNameFile(const std::string& path, std::string_view name) {
    return platform::writeFileAtomic(path, name);
}

std::string readOrCreateServerNameFile(const std::string& path, std::string_view defaultName) {
    // For a missing file, the default is written and returned whatever the write's result.
    if (!platform::fileExists(path)) {
        writeServerNameFile(path, defaultName);
        return std::string(defaultName);
    }
    // An existing file that cannot be read gives "".
    return readServerNameFile(path).value_or(std::string());
}

}  // namespace velloran::shell
