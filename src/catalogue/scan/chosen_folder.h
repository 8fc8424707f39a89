// The chosen-folder record: {display name, path} entries with a chosen flag.
// The folder chooser appends the user's choice and sets the flag; the scanner
// appends every subfolder it records; the Shared Folder page reads the last
// entry right after the chooser closes. Only the last entries are ever read,
// so the record keeps a bounded tail instead of growing with every scan.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velloran::catalogue::scan {

struct ChosenFolder {
    std::string displayName;
    std::string path;
};

class ChosenFolderRecord {
  public:
    static constexpr size_t kKeptEntries = 64;

    static ChosenFolderRecord& instance();

    void append(ChosenFolder entry);
    std::optional<ChosenFolder> last() const;
    std::vector<ChosenFolder> entries() const;  // oldest first, at most kKeptEntries
    size_t appendedCount() const;               // every append since the start

    void setChosen(bool chosen);
    bool chosen() const;

    void clearForTesting();

  private:
    ChosenFolderRecord() = default;
    mutable std::mutex mutex_;
    std::deque<ChosenFolder> entries_;
    size_t appended_ = 0;
    bool chosen_ = false;
};

}  // namespace velloran::catalogue::scan
