// Process-wide state of the scan jobs, read by the Shared Folder page, the
// scheduler and the headless commands. Atomic so that a worker's write is seen
// by the UI thread and the other way round.
#pragma once

#include <atomic>

namespace velloran::catalogue::scan {

enum ScanStateValue : int {
    kScanIdle = 0,
    kScanAdding = 1,      // the Add job
    kScanRefreshing = 2,  // the refresh jobs and the upgrade
};

// 0 idle, 1 adding a folder, 2 refreshing.
inline std::atomic<int> ScanState{kScanIdle};
// Set by Cancel (or Ctrl-C in the headless commands); the walk tests it between
// entries and the jobs between folders; the job's publish step clears it.
inline std::atomic<int> CancelFlag{0};
// Refresh All rather than the selected folders; cleared when the job has run.
inline std::atomic<int> RefreshAllFlag{0};

}  // namespace velloran::catalogue::scan
