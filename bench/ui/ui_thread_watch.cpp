/*
 * Measures the UI thread's responsiveness with a 1 ms precise timer on its event loop: each tick
 * records the wall-clock gap since the previous one and the thread's CPU time spent between them,
 * and stop summarises both.
 */
#include "ui_thread_watch.h"

#include "bench_folder.h"

#include <algorithm>

namespace bench {

UiThreadWatch::UiThreadWatch() {
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(1);
    QObject::connect(&ticker_, &QTimer::timeout, [this] { tick(); });
}

void UiThreadWatch::start() {
    gaps_.clear();
    longestWorkMs_ = 0;
    cpuAtTick_ = threadCpuMs();
    sinceTick_.start();
    ticker_.start();
}

void UiThreadWatch::tick() {
    gaps_.push_back(sinceTick_.nsecsElapsed() / 1e6);
    const double cpu = threadCpuMs();
    longestWorkMs_ = std::max(longestWorkMs_, cpu - cpuAtTick_);
    cpuAtTick_ = cpu;
    sinceTick_.start();
}

UiThreadFigures UiThreadWatch::stop() {
    ticker_.stop();
    UiThreadFigures figures;
    // The stretch after the last tick counts too, so work that ends the watch is not missed.
    figures.longestWorkMs = std::max(longestWorkMs_, threadCpuMs() - cpuAtTick_);
    figures.ticks = static_cast<int>(gaps_.size());
    std::sort(gaps_.begin(), gaps_.end());
    if (!gaps_.empty()) {
        figures.longestGapMs = gaps_.back();
        // For example, 250 gaps give index 24750 / 100 = 247.
        figures.gap99Ms = gaps_[gaps_.size() * 99 / 100];
    }
    return figures;
}

}  // namespace bench
