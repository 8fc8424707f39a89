// Start and stop of the environments the program initialises in a fixed
// order at start-up (OLE, COM, sockets). On this platform there is nothing to
// start; the calls succeed and are kept so that the start-up order and its
// failure paths stay visible and testable.
#pragma once

namespace velloran::platform {

bool oleInitialize();
void oleUninitialize();
bool comInitialize();
void comUninitialize();
bool socketsStartup(int major, int minor);  // Winsock 2.2 in the original order
void socketsCleanup();

// Tests make a step fail to exercise the failure paths.
enum class SessionStep { Ole, Sockets };
void failSessionStepForTesting(SessionStep step, bool fail);

}  // namespace velloran::platform
