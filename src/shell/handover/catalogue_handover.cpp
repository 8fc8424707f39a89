/*
 * Accepts catalogue requests that client windows send as copy-data messages and runs them one at a
 * time through the catalogue page's runner. Later requests wait in a queue. Each job's progress,
 * status texts and outcome go back to the requesting window's title. One sender thread delivers
 * them in order, so a slow client blocks no job. All shared fields live in a State held by
 * shared_ptr, guarded by one mutex, and the runner's completion callback keeps that State alive
 * after the handover is gone.
 */
#include "shell/handover/catalogue_handover.h"

#include "catalogue/scan/job_state.h"
#include "platform/paths.h"
#include "platform/window_bus.h"
#include "shell/handover/handover_wire.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

namespace velloran::shell::handover {

namespace {

using catalogue::page::CatalogueOutcome;
using catalogue::page::RequestStatus;

// A client that does not take a message within this time is given up: the
// job goes on, its reports are dropped.
constexpr std::chrono::seconds kDeliveryTimeout{5};

// Wall-clock milliseconds, the scale a request's deadlineMs is compared on.
uint64_t nowMs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count());
}

// Requests name their folder in any form; the canonical path makes equal folders compare equal.
// When canonicalising fails, the path is kept as given.
std::string realFolder(const std::string& path) {
    std::error_code ec;
    auto real = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : real.string();
}

// One message waiting for the sender. jobId lets send merge a job's queued progress reports.
struct Outgoing {
    std::string replyTitle;
    std::string jobId;
    uint64_t copyDataId = 0;
    std::vector<uint8_t> bytes;
};

}  // namespace

struct CatalogueHandover::State {
    // One request, from its arrival to its outcome.
    struct Job;

    // What the job's display shows, passed on to the client.
    class Listener final : public catalogue::scan::ScanObserver {
      public:
        Listener(State& state, Job& job) : state_(state), job_(job) {}
        void scanProgress(const catalogue::scan::ScanProgress& progress) override;
        void setStatusText(const std::string& text) override;
        void setCancelVisible(bool visible) override { scanning.store(visible); }
        // A scan job of this request runs: a cancel goes to it.
        std::atomic<bool> scanning{false};

      private:
        State& state_;
        Job& job_;
    };

    struct Job {
        // The listener keeps a reference to this Job, so a Job must stay where it was built; it is
        // only created with make_shared.
        explicit Job(State& state, RequestMessage m)
            : message(std::move(m)), listener(state, *this) {}
        RequestMessage message;
        // Given to the runner as a pointer; set by a cancel request or by the destructor.
        std::atomic<bool> cancelled{false};
        Listener listener;
    };

    std::string programFolder;
    mutable std::mutex mutex;
    // Null until setRunner is called. A job started without a runner finishes as Cancelled.
    catalogue::page::CatalogueRequestRunner* runner = nullptr;
    std::deque<std::shared_ptr<Job>> queue;
    // At most one job runs at a time; startNext starts another only once this is cleared.
    std::shared_ptr<Job> running;
    bool closed = false;

    // The sender.
    std::condition_variable outgoingChanged;
    std::deque<Outgoing> outgoing;      // guarded by mutex
    // Titles of clients that failed a delivery; every later message to that title, for any job, is
    // dropped.
    std::set<std::string> goneClients;  // sender thread only
    // Guarded by mutex. Once it is set, send queues nothing, and the sender drains what is queued,
    // then exits.
    bool senderStopping = false;
    std::thread sender;

    void send(const Job& job, uint64_t id, std::vector<uint8_t> bytes) {
        std::lock_guard lock(mutex);
        if (senderStopping) return;
        // Progress is merged only when the newest queued message is this job's progress. Replacing
        // its bytes needs no notify, because that message is already waiting.
        if (id == kCopyDataJobProgress && !outgoing.empty() &&
            outgoing.back().copyDataId == kCopyDataJobProgress &&
            outgoing.back().jobId == job.message.jobId) {
            // Only the newest counts matter to a client that is behind.
            outgoing.back().bytes = std::move(bytes);
            return;
        }
        outgoing.push_back({job.message.replyTitle, job.message.jobId, id, std::move(bytes)});
        outgoingChanged.notify_all();
    }

    void sendOutcome(const Job& job, const CatalogueOutcome& outcome) {
        send(job, kCopyDataJobOutcome, encodeOutcome(job.message.jobId, outcome));
    }

    void senderLoop() {
        std::unique_lock lock(mutex);
        for (;;) {
            outgoingChanged.wait(lock, [this] { return senderStopping || !outgoing.empty(); });
            if (outgoing.empty()) return;  // stopping, everything delivered
            Outgoing next = std::move(outgoing.front());
            outgoing.pop_front();
            // The lock is released during delivery, which can wait up to kDeliveryTimeout, so jobs
            // can keep queuing messages meanwhile.
            lock.unlock();
            deliver(next);
            lock.lock();
        }
    }

    void deliver(const Outgoing& message) {
        // A failed window lookup or a failed or timed-out send marks the client gone.
        if (goneClients.count(message.replyTitle)) return;
        auto window = platform::findWindow(kClientWindowClass, message.replyTitle);
        if (window && platform::sendCopyData(*window, 0, message.copyDataId, message.bytes.data(),
                                             message.bytes.size(), kDeliveryTimeout))
            return;
        goneClients.insert(message.replyTitle);
    }

    // Starts the next queued request when none runs.
    void startNext(const std::shared_ptr<State>& self) {
        std::shared_ptr<Job> job;
        catalogue::page::CatalogueRequestRunner* with = nullptr;
        {
            std::lock_guard lock(mutex);
            if (running || queue.empty() || closed) return;
            job = queue.front();
            queue.pop_front();
            running = job;
            with = runner;
        }
        if (!with) {
            CatalogueOutcome outcome;
            outcome.status = RequestStatus::Cancelled;
            finished(self, job, outcome);
            return;
        }
        with->runRequest(job->message.request, &job->listener, &job->cancelled,
                         [self, job](CatalogueOutcome outcome) {
                             self->finished(self, job, std::move(outcome));
                         });
    }

    void finished(const std::shared_ptr<State>& self, const std::shared_ptr<Job>& job,
                  const CatalogueOutcome& outcome) {
        // The outcome is queued before running is cleared, so the next job's messages follow it.
        sendOutcome(*job, outcome);
        {
            std::lock_guard lock(mutex);
            // Cleared only if it is still this job.
            if (running == job) running.reset();
        }
        startNext(self);
    }
};

void CatalogueHandover::State::Listener::scanProgress(
    const catalogue::scan::ScanProgress& progress) {
    state_.send(job_, kCopyDataJobProgress, encodeProgress(job_.message.jobId, progress));
}

void CatalogueHandover::State::Listener::setStatusText(const std::string& text) {
    state_.send(job_, kCopyDataJobStatus, encodeText(job_.message.jobId, text));
}

CatalogueHandover::CatalogueHandover(std::string programFolder)
    : state_(std::make_shared<State>()) {
    state_->programFolder =
        realFolder(programFolder.empty() ? platform::currentDirectory() : programFolder);
    // The thread gets a raw State pointer; the destructor joins it before the handover lets go of
    // state_.
    state_->sender = std::thread([state = state_.get()] { state->senderLoop(); });
}

// The order matters. Closing first stops new starts. Queued jobs get Cancelled outcomes before the
// sender is told to stop, so those outcomes are still delivered. The running job's later outcome
// is dropped by send once senderStopping is set.
CatalogueHandover::~CatalogueHandover() {
    std::deque<std::shared_ptr<State::Job>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        dropped.swap(state_->queue);
        if (state_->running) {
            state_->running->cancelled.store(true);
            // The scan's global flag is set only while the listener reports a scan running.
            if (state_->running->listener.scanning.load()) catalogue::scan::CancelFlag.store(1);
        }
    }
    CatalogueOutcome cancelled;
    cancelled.status = RequestStatus::Cancelled;
    for (const auto& job : dropped) state_->sendOutcome(*job, cancelled);
    {
        std::lock_guard lock(state_->mutex);
        state_->senderStopping = true;
    }
    state_->outgoingChanged.notify_all();
    if (state_->sender.joinable()) state_->sender.join();
}

void CatalogueHandover::setRunner(catalogue::page::CatalogueRequestRunner* runner) {
    std::lock_guard lock(state_->mutex);
    state_->runner = runner;
}

// A cancel returns 1 when it finds the job and 0 otherwise. A request is checked in this order:
// decodable, deadline not passed, same program folder, a runner present and not closed.
int64_t CatalogueHandover::onCopyData(uint64_t copyDataId, const uint8_t* data, size_t size) {
    if (copyDataId == kCopyDataCatalogueCancel) {
        auto cancel = decodeText(data, size);
        if (!cancel) return kMalformed;
        std::shared_ptr<State::Job> dropped;
        {
            std::lock_guard lock(state_->mutex);
            auto& running = state_->running;
            if (running && running->message.jobId == cancel->first) {
                running->cancelled.store(true);
                // The scan is cancelled the way the page's Cancel button does.
                if (running->listener.scanning.load()) catalogue::scan::CancelFlag.store(1);
                // The running job's Cancelled outcome comes later, from the runner.
                return 1;
            }
            for (auto it = state_->queue.begin(); it != state_->queue.end(); ++it) {
                if ((*it)->message.jobId != cancel->first) continue;
                dropped = *it;
                state_->queue.erase(it);
                break;
            }
        }
        // An unknown or already finished job id gives 0.
        if (!dropped) return 0;
        CatalogueOutcome outcome;
        outcome.status = RequestStatus::Cancelled;
        state_->sendOutcome(*dropped, outcome);
        return 1;
    }
    if (copyDataId != kCopyDataCatalogueRequest) return kMalformed;
    auto message = decodeRequest(data, size);
    if (!message) return kMalformed;
    // A deadline equal to the current millisecond is still accepted.
    if (message->deadlineMs < nowMs()) return kExpired;
    if (realFolder(message->programFolder) != state_->programFolder) return kOtherProgramFolder;
    auto job = std::make_shared<State::Job>(*state_, std::move(*message));
    bool waits = false;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->runner || state_->closed) return kNoCataloguePage;
        // A request that arrives while another runs is told it waits; one queued behind only
        // waiting jobs is not.
        waits = state_->running != nullptr;
        state_->queue.push_back(job);
    }
    if (waits) job->listener.setStatusText(catalogue::page::kWaitingForJobText);
    // Starts this job at once when nothing runs.
    state_->startNext(state_);
    return kAccepted;
}

bool CatalogueHandover::idle() const {
    std::lock_guard lock(state_->mutex);
    // Messages may still be waiting for delivery when this is true.
    return !state_->running && state_->queue.empty();
}

}  // namespace velloran::shell::handover
