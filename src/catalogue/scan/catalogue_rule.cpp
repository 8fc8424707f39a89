/*
 * Decides whether a directory entry is catalogued, and if not, why. entryLeftOut tests the rules
 * shared by files and folders in a fixed order, and the first match wins. leftOut adds the type
 * rules of fileTypeLeftOut, for files only. leftOutReason turns the result into log text, and
 * leftOutIsReported decides whether the user's error list shows it. Symbolic links are resolved
 * through the filesystem to check that they stay inside the shared root.
 */
#include "catalogue/scan/catalogue_rule.h"

#include "catalogue/scan/classification.h"
#include "media/audio/id3_temporaries.h"
#include "platform/text.h"

#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <string>

namespace velloran::catalogue::scan {

namespace {

// Resolves links and dot segments; any failure (missing target, loop, no permission) gives the
// empty string, which linkStaysInside treats as outside. The trailing separator keeps the prefix
// test to whole names: "/share/" is not a prefix of "/shared/x/".
std::string realFolder(const std::string& path) {
    std::error_code ec;
    std::string real = std::filesystem::canonical(path, ec).string();
    return ec ? std::string() : platform::withTrailingSeparator(real);
}

// Where the link leads lies inside the shared folder (the shared folder
// itself excluded: a link back to it is a loop).
bool linkStaysInside(const EntryPlace& place, const platform::DirEntry& entry) {
    std::string root = realFolder(std::string(place.sharedRoot));
    std::string target = realFolder(std::string(place.folder) + entry.name);
    // The strict size test excludes a link that resolves to the root itself. With root "/m/", the
    // target "/m/x/" passes, while "/m/" and "/mx/" do not.
    return !root.empty() && !target.empty() && target.size() > root.size() &&
           target.compare(0, root.size(), root) == 0;
}

}  // namespace

LeftOut entryLeftOut(const EntryPlace& place, const platform::DirEntry& entry) {
    // Tested first, so such a file is reported as WriterTemporary, which the user is not shown,
    // even when it is also unreadable.
    if (!entry.isDirectory && media::isTagWriterTemporary(entry.name))
        return LeftOut::WriterTemporary;
    if (entry.hidden) return LeftOut::Hidden;
    if (!platform::isValidUtf8(entry.name)) return LeftOut::NotUtf8;
    if (entry.kind == platform::EntryKind::Special) return LeftOut::Special;
    if (entry.kind == platform::EntryKind::Dangling) return LeftOut::Dangling;
    // Only links are resolved; a plain entry is never compared with the root.
    if (entry.isLink && !linkStaysInside(place, entry)) return LeftOut::LinkOutside;
    // The folder already ends with a separator, so the name is appended directly. A folder needs
    // read and search permission to be listed and entered, a file only read permission.
    std::string path = std::string(place.folder) + entry.name;
    // Only a refusal counts: an entry gone meanwhile is no one's concern here.
    if (access(path.c_str(), entry.isDirectory ? (R_OK | X_OK) : R_OK) != 0 && errno == EACCES) {
        return LeftOut::Unreadable;
    }
    return LeftOut::No;
}

LeftOut fileTypeLeftOut(const app::ScanTypeEntries& types, std::string_view name) {
    if (media::isTagWriterTemporary(name)) return LeftOut::WriterTemporary;
    std::string_view extension = fileExtension(name);
    if (extension.empty()) return LeftOut::NotMedia;
    // A name ending in "." has the empty extension, which occurs in every
    // entry; the classification table then refuses it.
    if (!app::scanTypeAccepts(types, platform::toLower(extension.substr(1))))
        return LeftOut::TypeNotListed;
    // The list test comes first, so an unknown extension that is also missing from the list is
    // reported as TypeNotListed, not NotMedia.
    if (classifyExtension(extension) == FileKind::None) return LeftOut::NotMedia;
    return LeftOut::No;
}

LeftOut leftOut(const EntryPlace& place, const platform::DirEntry& entry,
                const app::ScanTypeEntries& types) {
    LeftOut why = entryLeftOut(place, entry);
    // A folder that passes the entry rules is catalogued without any type test; a refused entry
    // keeps its first reason.
    if (why != LeftOut::No || entry.isDirectory) return why;
    return fileTypeLeftOut(types, entry.name);
}

const char* leftOutReason(LeftOut why) {
    switch (why) {
        case LeftOut::No:
            return "catalogued";
        case LeftOut::Hidden:
            return "hidden";
        case LeftOut::NotUtf8:
            return "the name is not UTF-8";
        case LeftOut::TypeNotListed:
            return "its type is not in the scan type list";
        case LeftOut::NotMedia:
            return "not a media file";
        case LeftOut::WriterTemporary:
            return "a tag write's temporary copy";
        case LeftOut::Special:
            return "not a regular file (a FIFO, socket or device)";
        case LeftOut::Dangling:
            return "a symbolic link whose target does not exist";
        case LeftOut::LinkOutside:
            return "a symbolic link to a place outside the shared folder";
        case LeftOut::Unreadable:
            return "cannot be read (no permission)";
        case LeftOut::TooDeep:
            return "the folder lies deeper than the scan goes";
        case LeftOut::NotOpened:
            return "the folder could not be opened";
    }
    // Reached only for a value outside the enumerators, since every case returns.
    return "left out";
}

bool leftOutIsReported(LeftOut why) {
    switch (why) {
        case LeftOut::No:
        case LeftOut::Hidden:
        case LeftOut::TypeNotListed:
        case LeftOut::NotMedia:
        case LeftOut::WriterTemporary:
            return false;
        // Every other reason is shown in the error list, so a new enumerator is reported unless it
        // is added to the cases above.
        default:
            return true;
    }
}

}  // namespace velloran::catalogue::scan
