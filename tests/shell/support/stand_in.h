// Starting the stand-in server and small helper programs from tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"

namespace velloran::testing {

// The stand-in server's command line (full path, quoted) with `args`.
std::string standInCommandLine(const std::vector<std::string>& args = {});
std::unique_ptr<platform::Process> startStandIn(const std::vector<std::string>& args);

// Closes every server window of this test's bus and waits until none is
// left, so that no server outlives its test.
void closeAllServers();

// Writes an executable shell script.
void writeScript(const std::string& path, const std::string& body);

}  // namespace velloran::testing
