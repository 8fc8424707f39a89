#include "ui/shell/window_bus_notifier.h"

#include "shell/main_window_core.h"

namespace velloran::ui {

WindowBusNotifier::WindowBusNotifier(shell::MainWindowCore& core, QObject* parent)
    : QObject(parent), core_(core), notifier_(core.endpoint()->fd(), QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this] {
        // A handler may run a nested loop (a message box); the notifier stays
        // off meanwhile so that the same messages are not handled twice.
        notifier_.setEnabled(false);
        core_.dispatchPending();
        notifier_.setEnabled(true);
    });
}

}  // namespace velloran::ui
