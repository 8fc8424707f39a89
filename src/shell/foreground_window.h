// The foreground window. The window bus has no focus of its own, so a window
// that comes to the front records its title in the bus folder, and a reader
// finds the live window of that title. Header-only, so that the stand-in
// server (a separate program) records its pop-ups the same way.
#pragma once

#include <optional>
#include <string>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/window_bus.h"

namespace velloran::shell {

inline std::string foregroundMarkerPath() {
    return platform::joinPath(platform::busDirectory(), "foreground-window");
}

inline bool setForegroundWindowTitle(const std::string& title) {
    return platform::writeFileAtomic(foregroundMarkerPath(), title);
}

// The live window that came to the front last; nullopt when it is gone.
inline std::optional<platform::WindowRef> foregroundWindow() {
    std::string title;
    if (!platform::readFile(foregroundMarkerPath(), title) || title.empty()) return std::nullopt;
    return platform::findWindow({}, title);
}

}  // namespace velloran::shell
