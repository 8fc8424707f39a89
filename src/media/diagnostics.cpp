/*
 * Sends parser diagnostics to stdout until setDiagnosticStream chooses another stream.
 */
#include "media/diagnostics.h"

#include <atomic>

namespace velloran::media {

namespace {
std::atomic<std::FILE*> stream{nullptr};
// Kept apart from `stream` so that a null stream, once chosen, silences output instead of falling
// back to stdout.
std::atomic<bool> redirected{false};
}  // namespace

void printDiagnostic(const char* text) {
    std::FILE* out = redirected.load() ? stream.load() : stdout;
    if (out) std::fputs(text, out);
}

void setDiagnosticStream(std::FILE* s) {
    stream.store(s);
    redirected.store(true);
}

}  // namespace velloran::media
