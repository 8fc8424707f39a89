// The tag writer's temporary files: how they are named, how every other part
// of the system recognises them, and how the ones a killed write left behind
// are found and removed.
//
// A rewrite streams the new file into ".<name>.<token>.velloran-tag" beside
// the original (hidden, and with an extension no file type has), holds it
// locked while it works and renames it over the original at the end. A
// record of each write in progress lies in the system directory's "tagwrite"
// folder, so the page start finds a left-over without walking the folders.
#pragma once

#include <string>
#include <string_view>

namespace velloran::media {

inline constexpr std::string_view kTagTemporarySuffix = ".velloran-tag";

// Whether a file name (no folder) is one of the writer's temporaries. The
// scanner and the watcher never catalogue such a file.
bool isTagWriterTemporary(std::string_view fileName);

// The temporary for `target` (a path) with a six-character `token`. Long
// names are shortened so that the result stays within the name limit.
std::string tagTemporaryPath(const std::string& target, const std::string& token);

// Removes the temporaries in `folder` whose writer is gone (a live write
// holds its file locked). Returns how many were removed.
int removeAbandonedTagTemporaries(const std::string& folder);

// Removes every temporary the record of writes names whose writer is gone,
// wherever it lies, and the records themselves. Returns how many temporaries
// were removed. Cheap: it reads only the records.
int removeStaleTagTemporaries();

// The folder of the records ("<system directory>/tagwrite").
std::string tagWriteRecordFolder();

}  // namespace velloran::media
