/*
 * Owns the drop window for the run and runs the main sheet in its own QEventLoop. The sheet is
 * built, linked to the drop window and started. The loop's exit code, taken from the sheet's
 * finished signal, becomes sheetResult_, and -1 marks a failed registration. The drop window is
 * deleted after the loop and again in the destructor; the QPointer is null once the window is
 * gone.
 */
#include "ui/shell/qt_app_ui.h"

#include <QEventLoop>
#include <QMessageBox>
#include <cstdio>

#include "ui/shell/drop_window.h"
#include "ui/shell/property_sheet.h"

namespace velloran::ui {

namespace {
// Where the drop window stands at start, as the original places it.
constexpr QPoint kDropWindowPosition{700, 50};
}  // namespace

QtAppUi::~QtAppUi() {
    delete dropWindow_.data();
}

void QtAppUi::createDropWindow(const app::BrandTraits& brand) {
    dropWindow_ = DropWindow::create(brand);
    // create has already shown its error and returned null; the program goes on without a drop
    // window.
    if (!dropWindow_) return;
    dropWindow_->move(kDropWindowPosition);
    dropWindow_->show();
}

void QtAppUi::runMainSheet(const app::BrandTraits& brand, const std::string& caption) {
    CMyPropertySheet::Options options;
    options.app = app_;
    options.server = server_;
    CMyPropertySheet sheet(brand, caption, options);
    sheet.setDropWindow(dropWindow_);
    QEventLoop loop;
    // finished carries the result into QEventLoop::exit, which exec returns below.
    QObject::connect(&sheet, &CMyPropertySheet::finished, &loop, &QEventLoop::exit);
    if (!sheet.start()) {
        std::fprintf(stderr, "Velloran: cannot register the main window \"%s\"\n", caption.c_str());
        sheetResult_ = -1;
        return;
    }
    sheetResult_ = loop.exec();
    delete dropWindow_.data();
}

void QtAppUi::showMessage(const std::string& text) {
    QMessageBox::critical(nullptr, QString(), QString::fromStdString(text));
}

}  // namespace velloran::ui
