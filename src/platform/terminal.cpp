/*
 * Tells whether a stdio stream is a terminal; a null stream is not.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace velloran::platform {

bool isTerminal(std::FILE* stream) {
    return stream && isatty(fileno(stream)) == 1;
}

}  // namespace velloran::platform
