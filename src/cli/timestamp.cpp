/*
 * Builds the local time as text of the form "YYYY-MM-DD HH:MM:SS", using localtime_r and strftime.
 */
#include "cli/timestamp.h"

#include <ctime>

namespace velloran::cli {

std::string timestampNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, n);
}

}  // namespace velloran::cli
