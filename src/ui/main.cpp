// Velloran: the desktop control panel. It starts as the application object
// says (configuration, instance, server) and runs the main sheet until Exit.
#include <QApplication>

#include "app/velloran_app.h"
#include "ui/shell/qt_app_ui.h"

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    QApplication::setApplicationName("Velloran");
    QApplication::setDesktopFileName("velloran");
    // Closing the sheet hides it to the tray; only Exit ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    velloran::app::CVelloranApp application;
    velloran::ui::QtAppUi ui(&application);
    application.setUi(&ui);
    application.InitInstance();
    const int code = application.ExitInstance();
    return ui.sheetResult() < 0 ? 1 : code;
}
