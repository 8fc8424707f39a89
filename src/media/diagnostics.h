// Diagnostic prints of the parsers. They go to standard output unless a
// front end whose standard output is data (velloran-cli probe) sends them
// elsewhere.
#pragma once

#include <cstdio>

namespace velloran::media {

void printDiagnostic(const char* text);
// Where diagnostics go from now on (null: nowhere).
void setDiagnosticStream(std::FILE* stream);

}  // namespace velloran::media
