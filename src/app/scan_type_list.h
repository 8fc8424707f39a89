// The process-wide list of file-type entries that decides which files the
// folder scanner catalogues. The UI thread replaces it (start-up, the File
// Types page); scan threads read it once per file. Readers get an immutable
// snapshot: a replacement never changes a list that a reader holds, and taking
// a snapshot is one atomic shared_ptr load.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velloran::app {

using ScanTypeEntries = std::vector<std::string>;
using ScanTypeSnapshot = std::shared_ptr<const ScanTypeEntries>;

// The 21 built-in entries, in order, and the WMV entry appended when
// [TypeOption] "WMV" is nonzero.
const ScanTypeEntries& defaultScanTypes();
inline constexpr char kWmvScanType[] = "*.wmv";

// The current list (never null; empty before the first reset).
ScanTypeSnapshot ScanTypeList();

// Empties the list, appends the 21 built-in entries, then "*.wmv" when
// ConsumerIniPath [TypeOption] "WMV" reads as a nonzero integer.
void ResetScanTypeList();

// Empties the list and appends `texts` in their order; raises the change flag
// of the shared-folder set when at least one text was given.
void ReplaceScanTypeList(std::vector<std::string> texts);

// True when `extension` (lower case, without its dot) occurs anywhere inside
// one of the entries: plain, case-sensitive substring search. The empty
// extension occurs in every entry.
bool scanTypeAccepts(const ScanTypeEntries& entries, std::string_view extension);

// The change flag of the shared-folder set: raised when the scan type list
// was replaced, so that the catalogue refresh knows a rescan is due. The
// catalogue clears it.
inline std::atomic<int> SharedFolderSetChanged{0};

}  // namespace velloran::app
