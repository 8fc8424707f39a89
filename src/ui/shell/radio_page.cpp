/*
 * Shows the station files of the station folder in a one-column table with a volume icon, the
 * selected station's title in a read-only text box, and a status line fed by the page's
 * downloader. The list is read again at construction, at each activation, after Refresh and after
 * each successful download, and leaving the page empties it. Delete, whether from the button, the
 * popup menu or the Delete key caught by the event filter, removes the selected stations one at a
 * time from the folder and from the table.
 */
#include "ui/shell/radio_page.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

#include "shell/radio/station_list.h"
#include "shell/radio/station_title.h"
#include "ui/shell/radio_downloader.h"

namespace velloran::ui {

RadioPage::RadioPage(const std::string& stationFolder, QWidget* parent)
    : SheetPage(parent), folder_(stationFolder.empty() ? shell::stationFolder() : stationFolder) {
    setWindowTitle(QStringLiteral("Internet Radio List"));

    list_ = new QTableWidget(0, 1);
    list_->setObjectName("stations");
    list_->setHorizontalHeaderLabels({QStringLiteral("Radio Name")});
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list_->verticalHeader()->hide();
    // Each row is the font's line height plus 6 pixels, for example 22 pixels for a 16-pixel font.
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
    list_->setShowGrid(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setIconSize(QSize(16, 16));
    list_->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Both the table and its viewport are filtered, because key presses reach the table while
    // mouse context-menu events arrive at the viewport.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);

    description_ = new QTextEdit;
    description_->setObjectName("description");
    description_->setReadOnly(true);
    description_->setAcceptRichText(false);
    // The description box is four text lines tall plus 12 pixels.
    description_->setFixedHeight(description_->fontMetrics().height() * 4 + 12);

    status_ = new QLabel;
    status_->setObjectName("downloadStatus");
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    refresh_ = new QPushButton(QStringLiteral("&Refresh"));
    refresh_->setObjectName("refresh");
    delete_ = new QPushButton(QStringLiteral("&Delete"));
    delete_->setObjectName("delete");

    menu_ = new QMenu(this);
    QAction* deleteAction = menu_->addAction(QStringLiteral("&Delete"));
    connect(deleteAction, &QAction::triggered, this, &RadioPage::deleteSelected);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(refresh_);
    buttons->addWidget(delete_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Station List:")));
    layout->addWidget(list_, 1);
    layout->addWidget(new QLabel(QStringLiteral("Station Description:")));
    layout->addWidget(description_);
    layout->addLayout(buttons);

    connect(refresh_, &QPushButton::clicked, this, &RadioPage::refresh);
    connect(delete_, &QPushButton::clicked, this, &RadioPage::deleteSelected);
    connect(list_, &QTableWidget::itemSelectionChanged, this, &RadioPage::showTitle);

    // The downloader is a child of the page, so it and its job end with the page. Only a
    // successful download rereads the list, because a failed one leaves the folder unchanged.
    downloader_ = new RadioDownloader(folder_, {}, this);
    connect(downloader_, &RadioDownloader::statusChanged, status_, &QLabel::setText);
    connect(downloader_, &RadioDownloader::finished, this, [this](bool ok) {
        if (ok) refresh();
    });

    // The list is read once here, so the table is filled even before the sheet first activates the
    // page.
    refresh();
}

RadioPage::~RadioPage() = default;

void RadioPage::pageActivated() {
    refresh();
}

bool RadioPage::pageLeaving() {
    // Leaving always succeeds. The rows are dropped here and read again at the next activation.
    clear();
    return true;
}

void RadioPage::clear() {
    list_->setRowCount(0);
    description_->clear();
}

void RadioPage::refresh() {
    // The table is rebuilt from scratch: cleared, sized to the number of names, then filled in the
    // order listStations returns them.
    clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_MediaVolume);
    const auto names = shell::listStations(folder_);
    list_->setRowCount(int(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        list_->setItem(int(i), 0, new QTableWidgetItem(icon, QString::fromStdString(names[i])));
}

void RadioPage::showTitle() {
    const int row = list_->currentRow();
    // Runs on every selection change. With no current row, no item or an empty selection, for
    // example right after clear(), the description is left as it is.
    if (row < 0 || !list_->item(row, 0) || list_->selectedItems().isEmpty()) return;
    const std::string name = list_->item(row, 0)->text().toStdString();
    // The path is folder_ with the station name appended directly. When no title can be read,
    // value_or leaves the description empty.
    const auto title = shell::readStationTitleFile(folder_ + name);
    description_->setPlainText(QString::fromStdString(title.value_or(std::string())));
}

void RadioPage::deleteSelected() {
    QStringList failed;
    // One row at a time, always the first selected from the top.
    for (;;) {
        const QList<QTableWidgetItem*> selected = list_->selectedItems();
        if (selected.isEmpty()) break;
        // The lowest row among the selected items is found by scanning all of them, so stations go
        // from the top down.
        QTableWidgetItem* first = selected.front();
        for (QTableWidgetItem* item : selected)
            if (item->row() < first->row()) first = item;
        const QString name = first->text();
        // A station that is gone already (deleted elsewhere) counts as deleted.
        if (shell::deleteStation(folder_, name.toStdString()) || errno == ENOENT) {
            list_->removeRow(first->row());
        } else {
            // The station is still there, so its row stays, and the user is told.
            failed << QStringLiteral("%1 (%2)").arg(name,
                                                    QString::fromLocal8Bit(std::strerror(errno)));
            // Deselecting a failed row is what lets the loop move on. For example, with rows 1 and
            // 3 selected, a failure on row 1 deselects it and row 3 is tried next.
            list_->setRangeSelected(QTableWidgetSelectionRange(first->row(), 0, first->row(), 0),
                                    false);
        }
    }
    // The description is replaced after every delete run, because the station it showed may be
    // gone.
    description_->setPlainText(QStringLiteral(" "));
    // Failures are joined into one line, such as "Could not delete: a (reason), b (reason)". The
    // line stays until the downloader reports a different status.
    if (!failed.isEmpty()) status_->setText(tr("Could not delete: %1").arg(failed.join(", ")));
}

bool RadioPage::eventFilter(QObject* watched, QEvent* event) {
    // Delete pressed on the table deletes the selection. A context-menu request is always
    // consumed, but the menu pops up at the pointer only when rows are selected. Every other event
    // goes to the base class.
    if (watched == list_ || watched == list_->viewport()) {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            deleteSelected();
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            if (!list_->selectedItems().isEmpty())
                menu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return SheetPage::eventFilter(watched, event);
}

}  // namespace velloran::ui
