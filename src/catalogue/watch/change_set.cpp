/*
 * Collects change records into two maps keyed by path, one for files and one for folders; a later
 * record for a path replaces the earlier one. work() drops every path that lies under a held
 * folder and returns folders before files, each in key order. serialise() writes that reduced
 * list, and parse() rebuilds a set from it with every action reset to 0.
 */
#include "catalogue/watch/change_set.h"

#include "catalogue/scan/classification.h"
#include "platform/text.h"

namespace velloran::catalogue::watch {

namespace {

bool serverDerived(std::string_view name) {
    std::string_view extension = scan::fileExtension(name);
    return extension == ".sls" || extension == ".thumb" || extension == ".resize";
}

}  // namespace

void ChangeSet::add(const std::string& watchedFolder, const platform::ChangeRecord& record) {
    std::string path = platform::withTrailingSeparator(watchedFolder) + record.name;
    if (record.isDirectory) {
        // A content change reported for a folder is dropped.
        if (record.action == platform::kChangeModified) return;
        addFolder(path, record.action);
        return;
    }
    std::string_view name = path;
    size_t slash = name.rfind(platform::kPathSeparator);
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (serverDerived(name)) return;
    // A row built from the name does not change with the contents.
    if (record.action == platform::kChangeModified &&
        scan::classifyExtension(scan::fileExtension(name)) != scan::FileKind::AudioTagged)
        return;
    addFile(path, record.action);
}

void ChangeSet::addFolder(const std::string& folder, int action) {
    std::string path = platform::withTrailingSeparator(folder);
    folders_[path] = {path, action, true};
}

void ChangeSet::addFile(const std::string& path, int action) {
    if (path.empty() || path.back() == platform::kPathSeparator) return;
    files_[path] = {path, action, false};
}

void ChangeSet::merge(const ChangeSet& other) {
    // An entry of `other` replaces the one held for the same path.
    for (const auto& [path, c] : other.folders_) folders_[path] = c;
    for (const auto& [path, c] : other.files_) files_[path] = c;
}

bool ChangeSet::underFolder(const std::string& path) const {
    // Every separator before the last character ends an enclosing folder.
    if (path.size() < 2) return false;
    // The search starts at the separator before the last character, so a folder is never found
    // under itself. Example: "/a/b/c.mp3" checks "/a/b/", then "/a/", then "/".
    for (size_t i = path.rfind(platform::kPathSeparator, path.size() - 2); i != std::string::npos;
         i = i == 0 ? std::string::npos : path.rfind(platform::kPathSeparator, i - 1)) {
        if (folders_.count(path.substr(0, i + 1))) return true;
    }
    return false;
}

std::vector<ChangedPath> ChangeSet::work() const {
    std::vector<ChangedPath> out;
    for (const auto& [path, c] : folders_)
        if (!underFolder(path)) out.push_back(c);
    for (const auto& [path, c] : files_)
        if (!underFolder(path)) out.push_back(c);
    return out;
}

std::string ChangeSet::serialise() const {
    std::string text;
    // Going through work() leaves out the paths a held folder already covers, and the actions are
    // not written.
    for (const auto& c : work()) {
        text += c.path;
        text += '\0';
    }
    return text;
}

ChangeSet ChangeSet::parse(const std::string& text) {
    ChangeSet set;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos) break;  // a torn last line is dropped
        std::string path = text.substr(start, end - start);
        start = end + 1;
        // Only absolute paths are taken back; any other entry is skipped.
        if (path.empty() || path[0] != platform::kPathSeparator) continue;
        if (path.back() == platform::kPathSeparator)
            set.addFolder(path);
        else
            set.addFile(path);
    }
    return set;
}

}  // namespace velloran::catalogue::watch
