/*
 * Names, recognises and removes the tag writer's temporaries. tagTemporaryPath builds exactly the
 * shape that isTagWriterTemporary accepts, so the two must agree on the dots, the token length and
 * the suffix. Left-overs are found in two ways. removeAbandonedTagTemporaries scans one folder.
 * removeStaleTagTemporaries reads the ".pending" records, each holding a temporary's path, and
 * removes a temporary only after removeIfAbandoned has succeeded on its record.
 */
#include "media/audio/id3_temporaries.h"

#include "platform/atomic_file.h"
#include "platform/dir.h"
#include "platform/file_replace.h"
#include "platform/paths.h"

namespace velloran::media {

namespace {

// Length of the random token between the name and the suffix.
constexpr size_t kTokenLength = 6;
// Room for the dot, the token and the suffix within a 255-byte name.
constexpr size_t kMaxBaseName = 200;
// A larger record is not read; it is still removed, but the temporary it names is not.
constexpr size_t kMaxRecordSize = 8192;

bool isTokenChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Returns the part after the last slash, or the whole path when there is none.
std::string_view baseName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// With the 13-byte suffix, fixed is 1 + 1 + 1 + 6 + 13 = 22, and ".a.Ab12Cd.velloran-tag" is the
// shortest name accepted.
bool isTagWriterTemporary(std::string_view name) {
    // "." name "." token suffix, with a name of at least one character.
    const size_t fixed = 1 + 1 + 1 + kTokenLength + kTagTemporarySuffix.size();
    if (name.size() < fixed || name[0] != '.' || !name.ends_with(kTagTemporarySuffix)) return false;
    const std::string_view token =
        name.substr(name.size() - kTagTemporarySuffix.size() - kTokenLength, kTokenLength);
    for (char c : token) {
        if (!isTokenChar(c)) return false;
    }
    // Only the dot before the token is checked; the name part itself may hold any bytes, dots
    // included.
    return name[name.size() - kTagTemporarySuffix.size() - kTokenLength - 1] == '.';
}

std::string tagTemporaryPath(const std::string& target, const std::string& token) {
    const size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // A 200-byte name gives 1 + 200 + 1 + 6 + 13 = 221 bytes.
    if (name.size() > kMaxBaseName) name.resize(kMaxBaseName);
    return folder + "." + name + "." + token + std::string(kTagTemporarySuffix);
}

int removeAbandonedTagTemporaries(const std::string& folder) {
    int removed = 0;
    platform::forEachEntry(folder, [&](const platform::DirEntry& e) {
        if (!e.isDirectory && isTagWriterTemporary(e.name)) {
            const std::string path = folder + "/" + e.name;
            // A file is counted only when it no longer exists after the removal.
            if (platform::fileExists(path) && platform::removeIfAbandoned(path) &&
                !platform::fileExists(path))
                ++removed;
        }
        return true;
    });
    return removed;
}

std::string tagWriteRecordFolder() {
    return platform::systemDirectory() + "/tagwrite";
}

int removeStaleTagTemporaries() {
    const std::string folder = tagWriteRecordFolder();
    std::vector<platform::DirEntry> records;
    if (!platform::listDirectory(folder, records)) return 0;
    int removed = 0;
    for (const platform::DirEntry& e : records) {
        if (e.isDirectory || !e.name.ends_with(".pending")) continue;
        const std::string record = folder + "/" + e.name;
        std::string temporary;
        uint64_t size = 0;
        // A missing, unreadable or oversized record leaves temporary empty.
        if (!platform::fileSize(record, size) || size > kMaxRecordSize ||
            !platform::readFile(record, temporary))
            temporary.clear();
        // A record its writer still holds is a write in progress.
        if (!platform::removeIfAbandoned(record)) continue;
        // Only an absolute path whose file name has the temporary's shape is removed, so a record
        // naming any other file removes nothing.
        if (temporary.empty() || temporary[0] != '/' || !isTagWriterTemporary(baseName(temporary)))
            continue;
        if (platform::fileExists(temporary) && platform::removeIfAbandoned(temporary)) ++removed;
    }
    return removed;
}

}  // namespace velloran::media
