/*
 * Builds the advice shown for a folder that cannot be watched, and reads whether a scheduled
 * refresh is stored.
 */
#include "catalogue/watch/watch_observer.h"

#include "catalogue/schedule/scheduler.h"

namespace velloran::catalogue::watch {

std::string watchProblemAdvice(const std::string& reason, bool scheduledRefreshOn) {
    std::string advice;
    if (reason.find("max_user_watches") != std::string::npos)
        advice =
            "raise the limit (for example: sudo sysctl fs.inotify.max_user_watches=524288) and "
            "start watching again; ";
    // Appended, so it follows the limit advice (which ends in "; ") or stands alone for other
    // reasons, such as no permission.
    if (scheduledRefreshOn)
        advice += "until then the scheduled refresh brings its changes into the catalogue";
    else
        advice +=
            "until then its changes reach the catalogue only by a refresh (the scheduled "
            "refresh is off)";
    return advice;
}

bool scheduledRefreshOn() {
    auto stored = readStoredSchedule();
    // Nothing stored, or the stored value NOVALUE, counts as off.
    return stored && *stored != "NOVALUE";
}

}  // namespace velloran::catalogue::watch
