// Catalogue commands handed over to a running panel: the request travels to
// the panel's window, runs through the panel's runner one at a time, and the
// progress and the outcome come back to the client's window.
#include "shell/handover/catalogue_handover.h"
#include "shell/handover/handover_client.h"
#include "shell/handover/handover_wire.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "app/server_interface.h"
#include "platform/window_bus.h"
#include "shell/support/program_folder.h"

namespace velloran::shell::handover {
namespace {

using catalogue::page::CatalogueOutcome;
using catalogue::page::CatalogueRequest;
using catalogue::page::RequestKind;
using catalogue::page::RequestStatus;
using catalogue::scan::ScanProgress;
using namespace std::chrono_literals;

// Requests that end when the test releases them, or when cancelled.
class HeldRunner : public catalogue::page::CatalogueRequestRunner {
  public:
    // Releases every held request so each thread reaches done() and returns; without this the
    // joins would wait forever on unreleased requests.
    ~HeldRunner() override {
        released.store(true);
        for (auto& t : threads_) t.join();
    }
    // Records the request under the mutex and returns at once. A thread then reports one progress,
    // polls every 5 ms until released or cancelled, and finally calls done with fixed counts.
    void runRequest(const CatalogueRequest& request, catalogue::scan::ScanObserver* listener,
                    const std::atomic<bool>* cancelled,
                    std::function<void(CatalogueOutcome)> done) override {
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        threads_.emplace_back([this, listener, cancelled, done] {
            ScanProgress progress;
            progress.files = progress.audio = 7;
            progress.folders = 2;
            progress.folder = "/music/live/";
            listener->scanProgress(progress);
            while (!released.load() && !cancelled->load()) std::this_thread::sleep_for(5ms);
            CatalogueOutcome outcome;
            // If both flags are set, Cancelled wins.
            outcome.status = cancelled->load() ? RequestStatus::Cancelled : RequestStatus::Done;
            outcome.files = outcome.audio = 7;
            outcome.folders = 2;
            outcome.unreachable = {"/gone/"};
            done(outcome);
        });
    }
    // Returns a copy under the lock, because runner threads append while tests read.
    std::vector<CatalogueRequest> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // If this is set before a request arrives, the request finishes right after its progress.
    std::atomic<bool> released{false};

  private:
    std::mutex mutex_;
    std::vector<CatalogueRequest> requests_;
    std::vector<std::thread> threads_;
};

// A panel's main window whose hand-over messages go to `handover`, with its
// messages dispatched on a thread of its own.
class Panel {
  public:
    // The endpoint's title lets clients find this window. The thread dispatches one message at a
    // time, waiting at most 20 ms so it notices stop_, and each message's answer is whatever
    // onCopyData returns.
    Panel(CatalogueHandover& handover, const std::string& title) : handover_(handover) {
        endpoint_ = platform::WindowEndpoint::create(title, app::kHeadlessPanelClass);
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                endpoint_->dispatchOne(
                    [this](const platform::WindowMessage& m) -> int64_t {
                        return handover_.onCopyData(m.copyDataId, m.data.data(), m.data.size());
                    },
                    20ms);
            }
        });
    }
    ~Panel() { close(); }
    // The thread is joined before the endpoint is reset, so the window disappears only once
    // nothing dispatches on it. A second call finds the thread not joinable and just resets the
    // empty pointer.
    void close() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        endpoint_.reset();
    }

  private:
    CatalogueHandover& handover_;
    std::unique_ptr<platform::WindowEndpoint> endpoint_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Messages arrive on threads other than the test's, so both lists are written under the mutex, and
// readers such as the wait below lock it too.
struct Display : catalogue::scan::ScanObserver {
    void scanProgress(const ScanProgress& p) override {
        std::lock_guard lock(mutex);
        progress.push_back(p);
    }
    void setStatusText(const std::string& text) override {
        std::lock_guard lock(mutex);
        statuses.push_back(text);
    }
    std::mutex mutex;
    std::vector<ScanProgress> progress;
    std::vector<std::string> statuses;
};

const CatalogueRequest kAdd{RequestKind::Add, {"/music/"}, "Music"};

// The runner is released up front, so the request ends right after its one progress report.
// handOverToPanel blocks until the outcome arrives or 20 s pass.
TEST(CatalogueHandover, TheRequestRunsOnThePanelAndItsProgressAndOutcomeComeBack) {
    testing::ProgramFolder folder;
    HeldRunner runner;
    runner.released.store(true);
    CatalogueHandover handover;
    handover.setRunner(&runner);
    Panel panel(handover, folder.panelTitle());

    Display display;
    std::atomic<bool> interrupted{false};
    HandoverReply reply = handOverToPanel(kAdd, folder.dir(), &display, interrupted, 20s);
    ASSERT_EQ(reply.result, HandoverResult::Done);
    EXPECT_EQ(reply.panelTitle, folder.panelTitle());
    EXPECT_EQ(reply.outcome.status, RequestStatus::Done);
    EXPECT_EQ(reply.outcome.files, 7);
    EXPECT_EQ(reply.outcome.unreachable, std::vector<std::string>{"/gone/"});
    ASSERT_EQ(runner.requests().size(), 1u);
    EXPECT_EQ(runner.requests()[0].kind, RequestKind::Add);
    EXPECT_EQ(runner.requests()[0].folders, kAdd.folders);
    EXPECT_EQ(runner.requests()[0].name, "Music");
    // The progress was delivered before the outcome.
    ASSERT_FALSE(display.progress.empty());
    EXPECT_EQ(display.progress.back().files, 7);
    EXPECT_EQ(display.progress.back().folder, "/music/live/");
    // waitUntil polls, so the panel side is not required to be idle at the very moment the reply
    // returns.
    EXPECT_TRUE(testing::waitUntil([&] { return handover.idle(); }));
}

// The runner is not released here, so the first request holds the runner until it is cancelled.
TEST(CatalogueHandover, RequestsRunOneAtATimeAndACancelReachesItsOwn) {
    testing::ProgramFolder folder;
    HeldRunner runner;
    CatalogueHandover handover;
    handover.setRunner(&runner);
    Panel panel(handover, folder.panelTitle());

    std::atomic<bool> interruptFirst{false}, never{false};
    HandoverReply first, second;
    Display firstDisplay, secondDisplay;
    std::thread a(
        [&] { first = handOverToPanel(kAdd, folder.dir(), &firstDisplay, interruptFirst, 20s); });
    // The second client starts only once the runner has the first request, which fixes their
    // order.
    ASSERT_TRUE(testing::waitUntil([&] { return runner.requests().size() == 1; }, 20s));
    std::thread b([&] {
        second = handOverToPanel({RequestKind::RefreshAll, {}, {}}, folder.dir(), &secondDisplay,
                                 never, 20s);
    });
    // The second waits, and its client is told so.
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            std::lock_guard lock(secondDisplay.mutex);
            return !secondDisplay.statuses.empty();
        },
        20s));
    EXPECT_EQ(secondDisplay.statuses[0], catalogue::page::kWaitingForJobText);
    // The runner still has only one request, so the second one was held back, not run alongside.
    EXPECT_EQ(runner.requests().size(), 1u);

    // Ctrl-C on the first client cancels the first request only.
    interruptFirst.store(true);
    a.join();
    // The hand-over itself succeeded; the cancellation shows only in the outcome's status.
    EXPECT_EQ(first.result, HandoverResult::Done);
    EXPECT_EQ(first.outcome.status, RequestStatus::Cancelled);
    ASSERT_TRUE(testing::waitUntil([&] { return runner.requests().size() == 2; }, 20s));
    EXPECT_EQ(runner.requests()[1].kind, RequestKind::RefreshAll);
    runner.released.store(true);
    b.join();
    EXPECT_EQ(second.result, HandoverResult::Done);
    EXPECT_EQ(second.outcome.status, RequestStatus::Done);
}

// onCopyData is called directly with encoded bytes, with no window involved, to see its answer
// codes. The runner is released so the accepted request at the end finishes at once.
TEST(CatalogueHandover, ThePanelDeclinesWhatItMustNotRun) {
    testing::ProgramFolder folder;
    HeldRunner runner;
    runner.released.store(true);
    CatalogueHandover handover;
    auto send = [&](const RequestMessage& m) {
        std::vector<uint8_t> bytes = encodeRequest(m);
        return handover.onCopyData(kCopyDataCatalogueRequest, bytes.data(), bytes.size());
    };
    RequestMessage m;
    m.jobId = "1";
    m.replyTitle = "velloran-cli job 1";
    m.programFolder = folder.dir();
    // The largest value, so this request never expires; the "late" copy uses 1, a deadline long
    // past.
    m.deadlineMs = ~uint64_t(0);
    m.request = kAdd;
    EXPECT_EQ(send(m), kNoCataloguePage);  // no runner yet
    handover.setRunner(&runner);

    RequestMessage other = m;
    // folder.root() is not folder.dir(), so the panel refuses a request meant for another program
    // folder.
    other.programFolder = folder.root();
    EXPECT_EQ(send(other), kOtherProgramFolder);
    RequestMessage late = m;
    late.deadlineMs = 1;
    EXPECT_EQ(send(late), kExpired);
    // Every cut of a request, and one byte too many, is refused.
    std::vector<uint8_t> bytes = encodeRequest(m);
    // Each truncation from 0 bytes to one short of the full encoding is refused, and no refused
    // request reaches the runner.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(handover.onCopyData(kCopyDataCatalogueRequest, bytes.data(), n), kMalformed) << n;
    bytes.push_back(0);
    EXPECT_EQ(handover.onCopyData(kCopyDataCatalogueRequest, bytes.data(), bytes.size()),
              kMalformed);
    EXPECT_TRUE(runner.requests().empty());

    // The same folder written another way is the same program folder.
    RequestMessage same = m;
    same.programFolder = folder.dir() + "/./";
    EXPECT_EQ(send(same), kAccepted);
}

// The round trip uses a count over 32 bits, a newline inside a text and an empty string in a list,
// and all of them survive.
TEST(CatalogueHandover, OutcomesSurviveTheWireAndCutsAreRefused) {
    CatalogueOutcome o;
    o.status = RequestStatus::NotShared;
    o.files = 1'000'000'000'000L;
    o.leftOut = 3;
    o.sharedFolders = 2;
    o.folder = "/a\nb/";
    o.unreachable = {"/x/", ""};
    o.deleted = {"/y/"};
    std::vector<uint8_t> bytes = encodeOutcome("job", o);
    auto back = decodeOutcome(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->first, "job");
    EXPECT_EQ(back->second.status, o.status);
    EXPECT_EQ(back->second.files, o.files);
    EXPECT_EQ(back->second.folder, o.folder);
    EXPECT_EQ(back->second.unreachable, o.unreachable);
    EXPECT_EQ(back->second.deleted, o.deleted);
    for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(decodeOutcome(bytes.data(), n)) << n;
    // A list that claims more items than the bytes could hold is refused
    // before anything is reserved for it.
    std::vector<uint8_t> huge = encodeOutcome("job", CatalogueOutcome{});
    // The unchanged encoding decodes, so the refusal below comes only from the four bytes
    // overwritten.
    ASSERT_TRUE(decodeOutcome(huge.data(), huge.size()));
    for (size_t i = huge.size() - 8; i < huge.size() - 4; ++i) huge[i] = 0xFF;
    EXPECT_FALSE(decodeOutcome(huge.data(), huge.size()));
}

// With no window of the panel's title, the client reports NoPanel and the command runs locally.
TEST(CatalogueHandover, TheClientSaysWhenNoPanelRunsAnswersOrStays) {
    testing::ProgramFolder folder;
    std::atomic<bool> never{false};
    // No panel at all: the command runs where it was given.
    EXPECT_EQ(handOverToPanel(kAdd, folder.dir(), nullptr, never, 2s).result,
              HandoverResult::NoPanel);

    {
        // A panel that never dispatches its messages.
        auto hung = platform::WindowEndpoint::create(folder.panelTitle(), app::kMainWindowClass);
        ASSERT_TRUE(hung);
        auto start = std::chrono::steady_clock::now();
        // A window that exists but never dispatches is waited on for the full timeout, then
        // reported as NoAnswer, still naming the panel title.
        HandoverReply reply = handOverToPanel(kAdd, folder.dir(), nullptr, never, 300ms);
        EXPECT_EQ(reply.result, HandoverResult::NoAnswer);
        EXPECT_EQ(reply.panelTitle, folder.panelTitle());
        EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    }

    // A panel that ends while the request runs.
    HeldRunner runner;
    CatalogueHandover handover;
    handover.setRunner(&runner);
    Panel panel(handover, folder.panelTitle());
    HandoverReply reply;
    std::thread client([&] { reply = handOverToPanel(kAdd, folder.dir(), nullptr, never, 20s); });
    ASSERT_TRUE(testing::waitUntil([&] { return runner.requests().size() == 1; }, 20s));
    // Closing the panel removes its window while the runner still holds the request, so the client
    // sees PanelEnded.
    panel.close();
    client.join();
    EXPECT_EQ(reply.result, HandoverResult::PanelEnded);
}

}  // namespace
}  // namespace velloran::shell::handover
