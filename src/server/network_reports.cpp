/*
 * Passes network events on to the control panel through a queue drained by one worker thread. The
 * three event methods build a report's code, payload and log line and push it; the worker takes
 * reports in arrival order and calls send without the lock held, and the destructor lets it empty
 * the queue before joining it.
 */
#include "server/network_reports.h"

#include "server/reports.h"

namespace velloran::server {

// worker_ is declared last, so it starts only after send_, the mutex and the queue exist.
QueuedReports::QueuedReports(Send send) : send_(std::move(send)), worker_([this] { run(); }) {}

QueuedReports::~QueuedReports() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void QueuedReports::push(Report report) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(report));
    }
    wake_.notify_all();
}

void QueuedReports::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        // Returns only when the queue is empty, so a stop request still sends everything queued
        // before it.
        if (queue_.empty()) return;
        Report report = std::move(queue_.front());
        queue_.pop_front();
        // Unlocked while sending, so a slow or absent panel never blocks push.
        lock.unlock();
        send_(report.code, report.payload, report.what);
        lock.lock();
    }
}

void QueuedReports::serverFound(const std::string& address, const std::string& name) {
    push({kCodeServerAnnounce, serverListEntryBytes(address, name),
          "server found: " + name + " at " + address});
}

void QueuedReports::serverGone(const std::string& address, const std::string& name) {
    push({kCodeServerGone, serverListEntryBytes(address, name),
          "server gone: " + name + " at " + address});
}

void QueuedReports::transfer(const std::string& address, const std::string& file, uint64_t size,
                             uint64_t position, uint32_t state) {
    push({kCodeClientStatus, clientStatusBytes(address, file, size, position, state),
          "client " + address + " " + file + " " + std::to_string(position) + "/" +
              std::to_string(size) + (state ? "" : " ended")});
}

}  // namespace velloran::server
