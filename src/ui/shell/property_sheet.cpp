/*
 * Implements the main window as a tabbed dialog over two models: core_ handles registration,
 * launch, timers, messages and exit, and state_ decides hiding, showing and size changes, calling
 * back through the private overrides. Construction only builds widgets and pages. start must
 * follow to register, create the tray icon, launch, start the timers and show. Tray and
 * drop-window commands meet in runCommand, a close becomes state_.closeRequested, and endMainLoop
 * ends the run with finished.
 */
#include "ui/shell/property_sheet.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include "app/process_flags.h"
#include "app/server_interface.h"
#include "platform/paths.h"
#include "ui/shell/about_dialog.h"
#include "ui/shell/brand_art.h"
#include "ui/shell/drop_window.h"
#include "ui/shell/sheet_page.h"
#include "ui/shell/sheet_pages.h"
#include "ui/shell/tray_icon.h"
#include "ui/shell/window_bus_notifier.h"

namespace velloran::ui {

namespace {

shell::MainWindowOptions coreOptions(const std::string& caption, const shell::SheetTexts& texts,
                                     const shell::ServerControlOptions& server) {
    shell::MainWindowOptions options;
    options.caption = caption;
    options.server = server;
    // Any value other than 1 is treated as 0.
    options.hideServerErrorPopup = texts.hideServerErrorPopup == 1 ? 1 : 0;
    return options;
}

constexpr QSize kDefaultSize{780, 560};

}  // namespace

// Member order matters: texts_ and options_ are set up before core_, which is built from them, and
// state_ is handed the sheet itself.
CMyPropertySheet::CMyPropertySheet(const app::BrandTraits& brand, const std::string& caption,
                                   Options options)
    : QDialog(nullptr),
      brand_(brand),
      texts_(shell::readSheetTexts()),
      options_(std::move(options)),
      core_(coreOptions(caption, texts_, options_.server), this),
      state_(*this) {
    setObjectName("propertySheet");
    core_.setView(this);
    setWindowTitle(QString::fromStdString(caption));
    setWindowIcon(brandIcon(brand));
    // Minimise and maximise only where the Media Files page may need the room.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (texts_.mediaFilesEnable != 0) flags |= Qt::WindowMinMaxButtonsHint;
    setWindowFlags(flags);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("sheetTabs");
    tabs_->setDocumentMode(false);
    layout->addWidget(tabs_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    closeButton_ = new QPushButton(QString::fromStdString(texts_.closeButton), this);
    closeButton_->setObjectName("closeButton");
    closeButton_->setDefault(true);
    closeButton_->setMinimumWidth(96);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);
    // The Close button does not close the dialog; it asks state_, which decides what happens.
    connect(closeButton_, &QPushButton::clicked, this, [this] { state_.closeRequested(); });

    buildPages(options_);
    connect(tabs_, &QTabWidget::currentChanged, this, &CMyPropertySheet::currentPageChanged);
    resize(kDefaultSize);
}

CMyPropertySheet::~CMyPropertySheet() {
    // The drop window can outlive the sheet, so its link back to the sheet is cut first.
    if (dropWindow_) dropWindow_->setSheet(nullptr);
    // The pages were built over the core and the sheet: they go first, while
    // both still stand, and without the tab change their removal would signal.
    // No handed-over command starts on a page that is going.
    core_.setCatalogueRunner(nullptr);
    if (tabs_) {
        tabs_->disconnect(this);
        delete tabs_;
        tabs_ = nullptr;
    }
    // pages_ only held pointers to children of tabs_, which went with the tab widget.
    pages_.clear();
}

void CMyPropertySheet::buildPages(Options& options) {
    // pageIds_ and pages_ are filled in the same order, so an index into one is valid in the
    // other; page and currentPageChanged rely on this.
    pageIds_ = shell::sheetPages(brand_, texts_.mediaFilesEnable != 0);
    PageContext context{options.app, core_, brand_, platform::currentDirectory(), *this};
    for (app::SheetPage id : pageIds_) {
        SheetPage* page = createSheetPage(id, context);
        // A page's own object name and title take precedence; the shell's name and caption fill in
        // only what it left empty.
        if (page->objectName().isEmpty())
            page->setObjectName(QString::fromLatin1(shell::sheetPageName(id)));
        QString caption = page->windowTitle();
        if (caption.isEmpty())
            caption = QString::fromStdString(shell::sheetPageCaption(id, brand_));
        tabs_->addTab(page, caption);
        pages_.push_back(page);
    }
    // currentChanged is connected only after this, so the first tab becomes current without a call
    // to currentPageChanged; currentIndex_ is set here to match.
    currentIndex_ = pages_.empty() ? -1 : 0;
}

SheetPage* CMyPropertySheet::page(app::SheetPage id) const {
    for (size_t i = 0; i < pageIds_.size(); ++i)
        if (pageIds_[i] == id) return pages_[i];
    return nullptr;
}

// The leaving page is asked first. If it refuses, the tabs are put back with signals blocked, so
// this method is not re-entered: on page 0, with page 0 refusing, a click on tab 2 snaps back and
// currentIndex_ stays 0.
void CMyPropertySheet::currentPageChanged(int index) {
    if (index == currentIndex_) return;
    SheetPage* leaving = currentIndex_ >= 0 ? pages_[currentIndex_] : nullptr;
    if (leaving && !leaving->pageLeaving()) {
        // The page keeps the user on it while its change is unfinished.
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(currentIndex_);
        return;
    }
    currentIndex_ = index;
    // index is -1 when the tab widget has no current page.
    if (index >= 0) pages_[index]->pageActivated();
}

bool CMyPropertySheet::start() {
    // When registration fails, no notifier, tray icon or timer is made and the sheet is not shown.
    if (!core_.registerWindow()) return false;
    busNotifier_ = std::make_unique<WindowBusNotifier>(core_, this);
    tray_ = std::make_unique<TrayIcon>(brandIcon(brand_), [this] { return trayMenuItems(); });
    connect(tray_.get(), &TrayIcon::clicked, this, [this] { state_.trayClicked(); });
    connect(tray_.get(), &TrayIcon::command, this, &CMyPropertySheet::runCommand);
    // Shown even while no notification area exists: Qt adds the icon when one
    // appears later (a panel that starts after the program at login).
    tray_->show();
    core_.launch();
    // One timer per spec the core reports, started only after launch.
    for (const shell::MainTimerSpec& spec : core_.timers()) startTimer(spec);
    show();
    return true;
}

void CMyPropertySheet::startTimer(const shell::MainTimerSpec& spec) {
    // Each timer is set again after its work, with the same period.
    auto timer = std::make_unique<QTimer>();
    // Single-shot with a restart after timerFired, so each period counts from the end of the
    // previous work and the cycle stops once core_.ended() is true.
    timer->setSingleShot(true);
    timer->setInterval(spec.period);
    // The raw pointer captured below stays valid because timers_ owns each timer for the sheet's
    // lifetime.
    QTimer* raw = timer.get();
    connect(raw, &QTimer::timeout, this, [this, raw, id = spec.id] {
        core_.timerFired(id);
        if (!core_.ended()) raw->start();
    });
    raw->start();
    timers_.push_back(std::move(timer));
}

void CMyPropertySheet::setDropWindow(DropWindow* window) {
    dropWindow_ = window;
    // A null window only clears dropWindow_; the QPointer also turns null by itself when the drop
    // window is destroyed after a close.
    if (!window) return;
    window->setSheet(this);
    window->setMenuItems([this] { return dropMenuItems(); });
    connect(window, &DropWindow::command, this, &CMyPropertySheet::runCommand);
    connect(window, &DropWindow::linkDropped, this, [this](const QString& text) {
        emit linkDropped(text);
        // The drop tells the main window as WM_RADIO_CHANGED does; a direct
        // call, since this window's own loop is the one that would answer.
        platform::WindowMessage message;
        message.msg = app::WM_RADIO_CHANGED;
        core_.handleMessage(message);
    });
}

bool CMyPropertySheet::trayAvailable() const {
    if (options_.trayAvailable) return *options_.trayAvailable;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

std::vector<shell::MenuItem> CMyPropertySheet::trayMenuItems() const {
    // Built afresh on each call from the current state, with the upgrade flag read at that moment
    // so the items match an upgrade in progress.
    return shell::trayMenu(brand_, texts_, state_.menuState(app::UpgradeBusy.load() == 1));
}

std::vector<shell::MenuItem> CMyPropertySheet::dropMenuItems() const {
    return shell::dropWindowMenu(brand_, state_.menuState(app::UpgradeBusy.load() == 1));
}

void CMyPropertySheet::runCommand(int command) {
    // Grey items cannot be chosen, but a command may still arrive from a
    // menu that opened before the upgrade began.
    if (app::UpgradeBusy.load() == 1) return;
    switch (command) {
        case app::kCommandShowMediaServer:
            state_.showMediaServerCommand();
            break;
        case app::kCommandShowDropWindow:
            state_.showDropWindowCommand();
            break;
        case app::kCommandAbout:
            showAbout();
            break;
        case app::kCommandExit:
            core_.exit();
            break;
        // Unknown command numbers are ignored.
        default:
            break;
    }
}

void CMyPropertySheet::showAbout() {
    // The modal dialog has the sheet as parent only while the sheet is visible; otherwise it has
    // no parent.
    AboutDialog dialog(brand_, isVisible() ? this : nullptr);
    dialog.exec();
}

// --- shell::SheetWindows ------------------------------------------------------

bool CMyPropertySheet::sheetVisible() const {
    // A minimised sheet counts as not visible.
    return isVisible() && !isMinimized();
}

void CMyPropertySheet::showSheet(bool maximised) {
    if (maximised)
        showMaximized();
    else
        showNormal();
}

void CMyPropertySheet::hideSheet() {
    hide();
}

void CMyPropertySheet::minimiseSheet() {
    showMinimized();
}

void CMyPropertySheet::bringSheetToFront() {
    if (!isVisible()) return;
    raise();
    activateWindow();
}

bool CMyPropertySheet::dropWindowExists() const {
    return !dropWindow_.isNull();
}

bool CMyPropertySheet::dropWindowVisible() const {
    return dropWindow_ && dropWindow_->isVisible();
}

void CMyPropertySheet::setDropWindowVisible(bool visible) {
    if (dropWindow_) dropWindow_->setVisible(visible);
}

// --- shell::MainWindowView ----------------------------------------------------

void CMyPropertySheet::hideRequested() {
    state_.closeRequested();
}

void CMyPropertySheet::showRequested() {
    state_.showRequested();
}

void CMyPropertySheet::radioChanged() {
    // The refresh is requested only for brands that ask for it, and only when a radio-list page
    // was built.
    if (brand_.radioRefreshAfterDrop && page(app::SheetPage::RadioList))
        emit radioRefreshRequested();
}

// --- shell::ServerControlObserver ---------------------------------------------

void CMyPropertySheet::removeTrayIcon() {
    if (tray_) tray_->remove();
}

void CMyPropertySheet::endMainLoop(int result) {
    // exiting_ is set first so that the hide below, and any later close, reject, accept or state
    // change, no longer reaches state_.
    exiting_ = true;
    for (auto& timer : timers_) timer->stop();
    hide();
    if (dropWindow_) dropWindow_->hide();
    // Connected to the caller's event loop, which ends with this result.
    emit finished(result);
}

// --- Window events --------------------------------------------------------------

void CMyPropertySheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Once state_ reports the hide flags applied, a show does nothing more; otherwise the current
    // page is activated and firstShown is deferred to the next turn of the event loop, after the
    // show has finished.
    if (state_.hideFlagsApplied()) return;
    if (currentIndex_ >= 0) pages_[currentIndex_]->pageActivated();
    // The stored hide flags apply once the window has been shown.
    QTimer::singleShot(0, this, [this] { state_.firstShown(); });
}

void CMyPropertySheet::closeEvent(QCloseEvent* event) {
    // The close is always ignored; whether the sheet hides is up to state_.
    event->ignore();
    if (!exiting_) state_.closeRequested();
}

// Esc reaches reject; neither reject nor accept ends the dialog, both become a close request.
void CMyPropertySheet::reject() {
    if (!exiting_) state_.closeRequested();
}

void CMyPropertySheet::accept() {
    if (!exiting_) state_.closeRequested();
}

void CMyPropertySheet::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Only window-state changes count, and none are reported once exiting.
    if (event->type() != QEvent::WindowStateChange || exiting_) return;
    if (isMinimized())
        state_.sizeChanged(shell::WindowSize::Minimised);
    else if (isMaximized())
        state_.sizeChanged(shell::WindowSize::Maximised);
    else
        state_.sizeChanged(shell::WindowSize::Restored);
}

// Resizes while hidden or minimised are skipped; the others are reported as Maximised or Restored.
void CMyPropertySheet::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A drag of the border counts as a restore (or keeps the maximise).
    if (isVisible() && !isMinimized())
        state_.sizeChanged(isMaximized() ? shell::WindowSize::Maximised
                                         : shell::WindowSize::Restored);
}

}  // namespace velloran::ui
