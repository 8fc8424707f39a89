#include "app/server_interface.h"
#include "catalogue/publish/publish.h"
#include "platform/window_bus.h"

namespace velloran::catalogue::publish {

bool notifyServer() {
    // Any window class; no window means no server running, and nothing to tell.
    auto window = platform::findWindow("", app::kServerWindowTitle);
    if (!window) return false;
    return platform::postMessage(*window, app::kServerReloadMessage, 0, 0);
}

}  // namespace velloran::catalogue::publish
