// The main window's endpoint on the window bus, watched from the Qt event
// loop: when its descriptor becomes readable, the pending messages are
// handled on the UI thread. No thread and no polling timer.
#pragma once

#include <QObject>
#include <QSocketNotifier>

namespace velloran::shell {
class MainWindowCore;
}

namespace velloran::ui {

class WindowBusNotifier : public QObject {
    Q_OBJECT
  public:
    // The core's window must be registered.
    WindowBusNotifier(shell::MainWindowCore& core, QObject* parent = nullptr);

  private:
    shell::MainWindowCore& core_;
    QSocketNotifier notifier_;
};

}  // namespace velloran::ui
