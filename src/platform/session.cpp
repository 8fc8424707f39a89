#include "platform/session.h"

#include <atomic>

namespace velloran::platform {

namespace {
std::atomic<bool> failOle{false};
std::atomic<bool> failSockets{false};
}  // namespace

bool oleInitialize() {
    return !failOle.load();
}
void oleUninitialize() {}

// COM is initialised as part of OLE on the original platform; there is no
// failure path of its own.
bool comInitialize() {
    return true;
}
void comUninitialize() {}

// Sockets need no start here; versions 1.0 to 2.2 were the ones on offer.
bool socketsStartup(int major, int minor) {
    if (failSockets.load()) return false;
    return major >= 1 && (major < 2 || (major == 2 && minor <= 2));
}
void socketsCleanup() {}

void failSessionStepForTesting(SessionStep step, bool fail) {
    (step == SessionStep::Ole ? failOle : failSockets).store(fail);
}

}  // namespace velloran::platform
