// How well the UI thread stays responsive while a page works: a 1 ms timer
// on the event loop records every gap between two of its ticks and the
// thread's own CPU time between them.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <vector>

namespace bench {

struct UiThreadFigures {
    double longestGapMs = 0;   // the longest the event loop went unserved
    double gap99Ms = 0;        // the 99th percentile of those gaps
    double longestWorkMs = 0;  // the UI thread's own CPU time between two ticks
    int ticks = 0;
};

class UiThreadWatch {
  public:
    UiThreadWatch();
    void start();
    UiThreadFigures stop();

  private:
    void tick();

    QTimer ticker_;
    QElapsedTimer sinceTick_;
    double cpuAtTick_ = 0;
    double longestWorkMs_ = 0;
    std::vector<double> gaps_;
};

}  // namespace bench
