#include "ui/shell/shell_pages.h"

#include <QPointer>
#include <QToolTip>

#include "shell/main_window_core.h"
#include "shell/radio/station_list.h"
#include "ui/shell/drop_window.h"
#include "ui/shell/file_types_page.h"
#include "ui/shell/property_sheet.h"
#include "ui/shell/radio_downloader.h"
#include "ui/shell/radio_page.h"
#include "ui/shell/system_page_widget.h"

namespace velloran::ui {

SheetPage* createSystemPage(const PageContext& context) {
    shell::ServerControl& control = context.core.control();
    // A rename starts a server whose process is not the one the watchdog
    // keeps; the watchdog finds its window and leaves it be.
    return new SystemPageWidget(
        context.core.lists(), &context.core.receiver(),
        [&control] { return control.startUnrecordedServer(); }, &control.liveUpdate());
}

SheetPage* createFileTypesPage(const PageContext&) {
    return new FileTypesPage;
}

SheetPage* createRadioPage(const PageContext& context) {
    auto* page = new RadioPage(shell::stationFolder(context.programFolder));
    CMyPropertySheet* sheet = &context.sheet;
    QObject::connect(sheet, &CMyPropertySheet::radioRefreshRequested, page, &RadioPage::refresh);
    QObject::connect(sheet, &CMyPropertySheet::linkDropped, page->downloader(),
                     &RadioDownloader::add);
    // The drop window tells what its drop became: the running download, then
    // the station it added or why it added none.
    QObject::connect(page->downloader(), &RadioDownloader::statusChanged, page,
                     [sheet](const QString& status) {
                         DropWindow* window = sheet->dropWindow();
                         if (!window) return;
                         window->setToolTip(status);
                         if (window->isVisible())
                             QToolTip::showText(
                                 window->mapToGlobal(QPoint(window->width() / 2, window->height())),
                                 status, window);
                     });
    return page;
}

}  // namespace velloran::ui
