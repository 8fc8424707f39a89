// Process-wide flags shared between the UI thread and the worker threads.
// Plain 0/1 integers, atomic so that a worker's write is seen by the UI thread
// (and the other way round) without locks.
#pragma once

#include <atomic>

namespace velloran::app {

// 0 from the start to the end of every scan job (the upgrade of an old
// catalogue included), 1 otherwise. Set by the catalogue's scan jobs, read by
// the System page (Update button) and the server control.
inline std::atomic<int> CatalogueIdle{1};

// 1 while the upgrade of an earlier release's catalogue runs; the tray icon's
// and the drop window's menu commands are disabled meanwhile.
inline std::atomic<int> UpgradeBusy{0};

// Set to 1 by the Exit command once the user asked the program to end.
inline std::atomic<int> ExitRequested{0};

}  // namespace velloran::app
