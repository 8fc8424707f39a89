/*
 * Sends a catalogue request to a running control panel and waits for its outcome. handOverToPanel
 * finds the panel windows by class and creates its own reply window, whose title names a random
 * job id. It then offers the encoded request to each panel in turn until one answers kAccepted.
 * After that it pumps the reply window, passing progress and status for its own job id to the
 * display and stopping on the outcome. If interrupted it sends one cancel, and every kPoll it
 * checks that the panel window still exists.
 */
#include "shell/handover/handover_client.h"

#include "app/server_interface.h"
#include "platform/window_bus.h"
#include "shell/handover/handover_wire.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <random>
#include <unistd.h>

namespace velloran::shell::handover {

namespace {

// How often the client looks whether the panel is still there.
constexpr std::chrono::milliseconds kPoll{200};
// How long the single cancel send may wait on the panel; after it the loop goes back to pumping
// replies.
constexpr std::chrono::seconds kCancelTimeout{5};

// The process id, a dash, then two random_device numbers run together; the id names the reply
// window and filters the panel's messages, so concurrent clients are unlikely to share one.
std::string newJobId() {
    std::random_device random;
    return std::to_string(getpid()) + "-" + std::to_string(random()) + std::to_string(random());
}

// Wall-clock milliseconds since the epoch rather than steady_clock, because the deadline crosses
// into the panel's process, which needs a clock both sides share.
uint64_t msFromNow(std::chrono::milliseconds ms) {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        (std::chrono::system_clock::now() + ms).time_since_epoch())
                        .count());
}

// Every control panel window: the desktop's and the headless panel's.
std::vector<platform::WindowRef> panelWindows() {
    // Desktop panels are listed first, so they are offered the request before any headless panel.
    std::vector<platform::WindowRef> out = platform::findWindows(app::kMainWindowClass, "");
    for (auto& w : platform::findWindows(app::kHeadlessPanelClass, "")) out.push_back(w);
    return out;
}

}  // namespace

// Accepts only a whole positive decimal number: "2500" gives 2500 ms, while "", "25s", "0", "-1"
// or a value too large for long fall back to kDefaultAnswerTimeout.
std::chrono::milliseconds answerTimeout() {
    const char* text = std::getenv("VELLORAN_PANEL_TIMEOUT_MS");
    long ms = 0;
    if (text && *text) {
        auto [end, ec] = std::from_chars(text, text + std::strlen(text), ms);
        if (ec == std::errc() && *end == '\0' && ms > 0) return std::chrono::milliseconds(ms);
    }
    return kDefaultAnswerTimeout;
}

HandoverReply handOverToPanel(const catalogue::page::CatalogueRequest& request,
                              const std::string& programFolder,
                              catalogue::scan::ScanObserver* display,
                              const std::atomic<bool>& interrupted,
                              std::chrono::milliseconds timeout) {
    HandoverReply reply;
    std::vector<platform::WindowRef> panels = panelWindows();
    // With no panel window the reply keeps result NoPanel, so the caller runs the command itself.
    if (panels.empty()) return reply;

    RequestMessage message;
    message.jobId = newJobId();
    message.replyTitle = "velloran-cli job " + message.jobId;
    message.programFolder = programFolder;
    message.request = request;
    // The client's window exists before the request, so that nothing the
    // panel sends back can miss it.
    auto endpoint = platform::WindowEndpoint::create(message.replyTitle, kClientWindowClass);
    // If the reply window cannot be created the result is also NoPanel, so the command runs
    // locally.
    if (!endpoint) return reply;

    std::optional<platform::WindowRef> panel;
    for (const platform::WindowRef& candidate : panels) {
        // The deadline is recomputed for each candidate, so a panel tried after a slow one still
        // gets the full timeout.
        message.deadlineMs = msFromNow(timeout);
        std::vector<uint8_t> bytes = encodeRequest(message);
        auto answer = platform::sendCopyData(candidate, 0, kCopyDataCatalogueRequest, bytes.data(),
                                             bytes.size(), timeout);
        if (!answer) {
            // Gone meanwhile, or it did not answer in time.
            if (platform::isWindow(candidate)) {
                reply.result = HandoverResult::NoAnswer;
                reply.panelTitle = candidate.title;
            }
            continue;
        }
        // Any other answer (another program folder, malformed, expired) leaves result as it was;
        // the last panel that set NoAnswer or Declined decides the result and title when none
        // accepts.
        if (*answer == kAccepted) {
            panel = candidate;
            break;
        }
        if (*answer == kNoCataloguePage) {
            reply.result = HandoverResult::Declined;
            reply.panelTitle = candidate.title;
        }
    }
    if (!panel) return reply;
    reply.panelTitle = panel->title;

    bool done = false;
    // Returns 1 for the three reply ids even when decoding fails or the job id differs, and 0 for
    // anything else; only an outcome for this job ends the wait.
    auto handler = [&](const platform::WindowMessage& m) -> int64_t {
        if (m.msg != platform::WM_COPYDATA) return 0;
        const uint8_t* data = m.data.data();
        size_t size = m.data.size();
        switch (m.copyDataId) {
            case kCopyDataJobProgress:
                if (auto p = decodeProgress(data, size); p && p->first == message.jobId && display)
                    display->scanProgress(p->second);
                return 1;
            case kCopyDataJobStatus:
                if (auto t = decodeText(data, size); t && t->first == message.jobId && display)
                    display->setStatusText(t->second);
                return 1;
            case kCopyDataJobOutcome:
                if (auto o = decodeOutcome(data, size); o && o->first == message.jobId) {
                    reply.outcome = o->second;
                    done = true;
                }
                return 1;
            default:
                return 0;
        }
    };
    bool cancelSent = false;
    auto nextLook = std::chrono::steady_clock::now() + kPoll;
    while (!done) {
        endpoint->dispatchOne(handler, kPoll);
        if (done) break;
        // The cancel goes out once; the loop keeps waiting, since the outcome still reports how
        // the cancelled job ended.
        if (interrupted.load() && !cancelSent) {
            std::vector<uint8_t> bytes = encodeText(message.jobId, {});
            platform::sendCopyData(*panel, 0, kCopyDataCatalogueCancel, bytes.data(), bytes.size(),
                                   kCancelTimeout);
            cancelSent = true;
        }
        // isWindow is asked at most once per kPoll, even when replies arrive faster than that.
        if (std::chrono::steady_clock::now() < nextLook) continue;
        nextLook = std::chrono::steady_clock::now() + kPoll;
        if (!platform::isWindow(*panel)) {
            // The outcome may have come just before the panel went.
            while (!done && endpoint->dispatchOne(handler, std::chrono::milliseconds(0))) {
            }
            // Only when draining found no outcome is the job reported as PanelEnded, with
            // reply.outcome left at its default.
            if (!done) {
                reply.result = HandoverResult::PanelEnded;
                return reply;
            }
        }
    }
    // Done replaces any NoAnswer or Declined that an earlier candidate set.
    reply.result = HandoverResult::Done;
    return reply;
}

}  // namespace velloran::shell::handover
