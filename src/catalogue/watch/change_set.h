// The changes of one burst, merged by path: which files and which folders
// (with everything below them) must be read again. Reading a path again gives
// the same rows whatever happened to it in between, so the order and the
// number of changes a path went through do not matter, only that it is read
// after its last change.
#pragma once

#include "platform/change_notifier.h"

#include <map>
#include <string>
#include <vector>

namespace velloran::catalogue::watch {

struct ChangedPath {
    std::string path;  // a folder ends with a separator
    int action = 0;    // the last change seen (platform::ChangeAction); 0 = read again
    bool isDirectory = false;
};

class ChangeSet {
  public:
    // One change record of the watched folder `watchedFolder` (with a
    // trailing separator). Picture lists and the files the server derives
    // from pictures (".sls", ".thumb", ".resize") are ignored, and so are
    // content changes except those of files whose row comes from their tags.
    void add(const std::string& watchedFolder, const platform::ChangeRecord& record);
    // A folder (with or without a trailing separator) and everything below it.
    void addFolder(const std::string& folder, int action = 0);
    void addFile(const std::string& path, int action = 0);
    void merge(const ChangeSet& other);

    bool empty() const { return files_.empty() && folders_.empty(); }
    // Paths held (before the folders swallow what lies below them).
    size_t size() const { return files_.size() + folders_.size(); }

    // What to read again: the outermost folders, then the files that lie in
    // none of them.
    std::vector<ChangedPath> work() const;

    // A plain text of the paths, one per NUL-terminated line (names may hold
    // line ends), and back; a folder keeps its trailing separator.
    std::string serialise() const;
    static ChangeSet parse(const std::string& text);

  private:
    bool underFolder(const std::string& path) const;
    std::map<std::string, ChangedPath> files_;
    std::map<std::string, ChangedPath> folders_;
};

}  // namespace velloran::catalogue::watch
