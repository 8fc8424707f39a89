/*
 * The Qt face of the core's SystemPage. The core holds the server and client rows and calls this
 * widget back through the SystemPageView methods, which mirror each reset, append, update and
 * removal into the two tree tables at the same row index. User actions flow the other way: Apply
 * or Return hands the typed name to the core, Update runs the live update, and a five-second timer
 * drives the core's refreshTick. The page registers its core with the report receiver at its first
 * activation and, on destruction, unregisters it only if it did register.
 */
#include "ui/shell/system_page_widget.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/configuration.h"
#include "shell/server_name.h"
#include "shell/server_reports.h"
#include "ui/shell/client_progress_delegate.h"
#include "ui/shell/header_fit.h"

namespace velloran::ui {

namespace {

QString text(const char* key) {
    // Every caption of the page is looked up under the "SystemTag" section of the language texts.
    return QString::fromStdString(app::languageText("SystemTag", key));
}

QString fromUtf8(const std::string& s) {
    return QString::fromStdString(s);
}

// Builds a flat list with no expand decorations. Widths are applied by column index, so a shorter
// widths vector leaves the remaining columns at their defaults.
QTreeWidget* makeTable(const QStringList& headers, const std::vector<int>& widths) {
    auto* table = new QTreeWidget;
    table->setRootIsDecorated(false);
    table->setItemsExpandable(false);
    table->setUniformRowHeights(true);
    table->setAllColumnsShowFocus(true);
    table->setHeaderLabels(headers);
    for (size_t i = 0; i < widths.size(); ++i) table->setColumnWidth(int(i), widths[i]);
    // The last column does not stretch, so the given widths hold. The clients table turns
    // stretching back on afterwards.
    table->header()->setStretchLastSection(false);
    fitSectionsToTitles(table->header());
    return table;
}

}  // namespace

SystemPageWidget::SystemPageWidget(shell::ServerReportLists& lists,
                                   shell::ServerReportReceiver* receiver,
                                   shell::SystemPage::ServerStarter startServer,
                                   shell::LiveUpdate* liveUpdate, QWidget* parent)
    : SheetPage(parent),
      core_(std::make_unique<shell::SystemPage>(lists, std::move(startServer))),
      receiver_(receiver),
      liveUpdate_(liveUpdate) {
    setWindowTitle(text("Tag_Name"));
    // The view is set before any table exists, and the core's callbacks index servers_ and
    // clients_. It is not shown here whether setView itself calls back.
    core_->setView(this);

    // The name and the servers on the network: the group and the name field
    // grow with the page, Apply stays at the right, the list keeps its size.
    auto* serversGroup = new QGroupBox(text("Media_Servers_Group_Name"));
    auto* serversLayout = new QGridLayout(serversGroup);
    nameEdit_ = new QLineEdit;
    nameEdit_->setObjectName("serverName");
    // QLineEdit counts this limit in UTF-16 units, and the core applies its own check when Apply
    // is pressed.
    nameEdit_->setMaxLength(int(shell::kServerNameLimit));
    applyButton_ = new QPushButton(text("Apply_Button_Name"));
    applyButton_->setObjectName("apply");
    servers_ = makeTable({QStringLiteral("Server Name"), QStringLiteral("IP Address")}, {200, 200});
    servers_->setObjectName("servers");
    // The fixed size leaves 4 pixels beyond the two 200-pixel columns, so the list does not grow
    // with the page.
    servers_->setFixedSize(404, 110);
    serversLayout->addWidget(new QLabel(text("Media_Server_Static_Words")), 0, 0);
    serversLayout->addWidget(nameEdit_, 0, 1);
    serversLayout->addWidget(applyButton_, 0, 2);
    serversLayout->addWidget(new QLabel(QStringLiteral("All Available Media Servers:")), 1, 0, 1,
                             3);
    serversLayout->addWidget(servers_, 2, 0, 1, 3, Qt::AlignLeft);
    // Only the name column stretches, which widens the field while Apply stays at the right edge.
    serversLayout->setColumnStretch(1, 1);

    // The clients' transfers take every pixel the page gains in height.
    auto* clientsGroup = new QGroupBox(text("CLIENT_CONNECT_Group_Words"));
    auto* clientsLayout = new QVBoxLayout(clientsGroup);
    clients_ = makeTable(
        {text("CLIENT_IDS_IPADDRESS_Words"), text("CLIENT_IDS_PLAYEDFILENAME_Words"),
         text("CLIENT_IDS_PLAYINGFILESIZE_Words"), text("CLIENT_IDS_CURRENTPOSITION_Words"),
         text("CLIENT_IDS_CURRENTSTATUS_Words")},
        {100, 120, 80, 100, 80});
    clients_->setObjectName("clients");
    // Column 3, the current position, is painted by ClientProgressDelegate. The other columns are
    // plain text.
    clients_->setItemDelegateForColumn(3, new ClientProgressDelegate(clients_));
    clients_->header()->setStretchLastSection(true);
    clientsLayout->addWidget(clients_);

    // The live update stays at the bottom: its text in the middle, the
    // button at the right.
    auto* updateGroup = new QGroupBox(text("Update_Group_Name"));
    auto* updateLayout = new QHBoxLayout(updateGroup);
    updateButton_ = new QPushButton(text("Update_Button_Name"));
    updateButton_->setObjectName("update");
    updateLayout->addStretch(1);
    updateLayout->addWidget(new QLabel(text("Update_Static_Words")));
    updateLayout->addStretch(1);
    updateLayout->addWidget(updateButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(serversGroup);
    layout->addWidget(clientsGroup, 1);
    layout->addWidget(updateGroup);

    connect(applyButton_, &QPushButton::clicked, this, &SystemPageWidget::apply);
    connect(nameEdit_, &QLineEdit::returnPressed, this, &SystemPageWidget::apply);
    connect(updateButton_, &QPushButton::clicked, this, [this] {
        // With no live update object, the button does nothing.
        if (liveUpdate_) core_->update(*liveUpdate_);
    });
    // The timer starts with the widget, not at activation, so refreshTick runs every 5000 ms even
    // while another page is current.
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(kRefreshPeriodMs);
    connect(refreshTimer_, &QTimer::timeout, this, [this] { core_->refreshTick(); });
    refreshTimer_->start();
}

SystemPageWidget::~SystemPageWidget() {
    // A page that was never activated never registered, so it leaves the receiver's current page
    // untouched.
    if (receiving_ && receiver_) receiver_->setSystemPage(nullptr);
}

void SystemPageWidget::pageActivated() {
    // From its first showing on, the page hears the server's reports itself.
    if (!receiving_ && receiver_) {
        receiver_->setSystemPage(core_.get());
        receiving_ = true;
    }
    core_->activate();
    focusName();
}

void SystemPageWidget::apply() {
    core_->apply(nameEdit_->text().toStdString());
}

void SystemPageWidget::focusName() {
    nameEdit_->setFocus(Qt::OtherFocusReason);
    // The selection runs from the end of the current selection, or from the cursor, to the end of
    // the text. For example, with "Server" and the cursor at 2, setSelection(2, 4) selects "rver".
    // With "Server" fully selected, the length is 0 and the cursor simply sits at the end.
    const int from =
        nameEdit_->hasSelectedText() ? nameEdit_->selectionEnd() : nameEdit_->cursorPosition();
    nameEdit_->setSelection(from, int(nameEdit_->text().size()) - from);
}

void SystemPageWidget::serverRowsReset() {
    // The whole list is rebuilt from the core's rows by reusing the append path, so both paths
    // build identical items.
    servers_->clear();
    for (size_t i = 0; i < core_->serverRows().size(); ++i) serverRowAppended(i);
}

void SystemPageWidget::serverRowAppended(size_t row) {
    const shell::ServerRow& r = core_->serverRows()[row];
    // The item is inserted at the core's row index, keeping view and core indexes equal for later
    // removals.
    servers_->insertTopLevelItem(int(row),
                                 new QTreeWidgetItem({fromUtf8(r.name), fromUtf8(r.address)}));
}

void SystemPageWidget::serverRowRemoved(size_t row) {
    // takeTopLevelItem gives up the tree's ownership of the item, so the delete frees it and a bad
    // index deletes null.
    delete servers_->takeTopLevelItem(int(row));
}

void SystemPageWidget::clientRowsReset() {
    clients_->clear();
    for (size_t i = 0; i < core_->clientRows().size(); ++i) clientRowAppended(i);
}

void SystemPageWidget::clientRowAppended(size_t row) {
    // Five empty columns are created first, and fillClientRow then writes the texts.
    clients_->insertTopLevelItem(int(row), new QTreeWidgetItem(5));
    fillClientRow(row);
}

void SystemPageWidget::clientRowUpdated(size_t row) {
    fillClientRow(row);
}

void SystemPageWidget::fillClientRow(size_t row) {
    const shell::ClientRowTexts& r = core_->clientRows()[row];
    QTreeWidgetItem* item = clients_->topLevelItem(int(row));
    // A row the table does not have, for example one reported before its append, is skipped.
    if (!item) return;
    const std::string* columns[] = {&r.address, &r.file, &r.size, &r.progress, &r.status};
    for (int c = 0; c < 5; ++c) {
        const QString value = fromUtf8(*columns[c]);
        // Only cells whose text differs are rewritten, so an unchanged cell is not set again on
        // each report.
        if (item->text(c) != value) item->setText(c, value);
    }
    // Column 2 holds the file size and is right-aligned on every fill.
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
}

void SystemPageWidget::clientRowRemoved(size_t row) {
    delete clients_->takeTopLevelItem(int(row));
}

void SystemPageWidget::nameChanged(const std::string& name) {
    nameEdit_->setText(fromUtf8(name));
}

void SystemPageWidget::updateEnabledChanged(bool enabled) {
    updateButton_->setEnabled(enabled);
}

void SystemPageWidget::invalidName(const std::string& message) {
    // Window-modal and not blocking: the server's reports keep arriving while
    // the warning is up. The name field gets the focus back once it closes.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Warning!"), fromUtf8(message),
                                QMessageBox::Ok, this);
    box->setObjectName("invalidNameWarning");
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this] { focusName(); });
    box->open();
    // focusName runs once the current event has been handled and again when the box finishes,
    // through the connection above.
    QTimer::singleShot(0, this, [this] { focusName(); });
}

}  // namespace velloran::ui
