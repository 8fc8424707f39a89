/*
 * Stores each row as a QStringList in rows_ under the titles in titles_ and reports each change
 * through Qt's reset, insert and dataChanged notifications, so attached views stay in step.
 * insertRows groups consecutive indexes into one insertion, pads short rows to the column count
 * and moves out-of-range indexes to the end. FileListSortModel sits over this model and orders
 * rows with a numeric, case-insensitive collator; rows with equal texts keep their source order.
 */
#include "ui/browser/file_list_model.h"

namespace velloran::ui {

FileListModel::FileListModel(QObject* parent) : QAbstractTableModel(parent) {}

int FileListModel::rowCount(const QModelIndex& parent) const {
    // A flat table has no children, so only the invalid root parent reports rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const QStringList& cells = rows_[index.row()];
    // A row shorter than the column list shows empty cells instead of failing.
    return index.column() < cells.size() ? cells[index.column()] : QString();
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= titles_.size()) return {};
    if (role == Qt::DisplayRole) return titles_[section];
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

void FileListModel::setColumns(const QStringList& titles) {
    beginResetModel();
    titles_ = titles;
    // Rows of another kind's columns would show their cells under the wrong
    // titles; the fill that follows lists the rows again.
    rows_.clear();
    endResetModel();
}

void FileListModel::clearRows() {
    // An empty model skips the reset, so views get no needless notification.
    if (rows_.empty()) return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void FileListModel::insertRows(std::vector<QtListRow> rows) {
    const int width = static_cast<int>(titles_.size());
    size_t i = 0;
    while (i < rows.size()) {
        int at = rows[i].index;
        const int count = static_cast<int>(rows_.size());
        // Each run is clamped against the size at that moment. An index past the rows already
        // present puts the run at the end.
        if (at < 0 || at > count) at = count;
        // A run of rows that follow each other goes in with one notification.
        size_t end = i + 1;
        while (end < rows.size() && rows[end].index == at + static_cast<int>(end - i)) ++end;
        beginInsertRows({}, at, at + static_cast<int>(end - i) - 1);
        std::vector<QStringList> run;
        run.reserve(end - i);
        for (size_t k = i; k < end; ++k) {
            QStringList& cells = rows[k].cells;
            while (cells.size() < width) cells.append(QString());
            run.push_back(std::move(cells));
        }
        rows_.insert(rows_.begin() + at, std::make_move_iterator(run.begin()),
                     std::make_move_iterator(run.end()));
        endInsertRows();
        i = end;
    }
}

void FileListModel::setCellsWhere(int keyColumn, const QString& key,
                                  const std::vector<std::pair<int, QString>>& cells) {
    for (size_t row = 0; row < rows_.size(); ++row) {
        QStringList& r = rows_[row];
        // Rows without a key cell are skipped. Every matching row is changed, not just the first,
        // and each changed cell gets its own dataChanged.
        if (keyColumn < 0 || keyColumn >= r.size() || r[keyColumn] != key) continue;
        for (const auto& [column, text] : cells) {
            if (column < 0 || column >= r.size()) continue;
            r[column] = text;
            const QModelIndex at = index(static_cast<int>(row), column);
            emit dataChanged(at, at, {Qt::DisplayRole});
        }
    }
}

void FileListModel::setFillState(bool running, int rowsListed) {
    // The state is stored and signalled even when it has not changed.
    fillRunning_ = running;
    rowsListed_ = rowsListed;
    emit fillStateChanged(running, rowsListed);
}

FileListSortModel::FileListSortModel(QObject* parent) : QSortFilterProxyModel(parent) {
    // Numeric mode sorts "file2" before "file10"; case-insensitivity treats "A" and "a" as equal,
    // so the row order decides between them.
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

bool FileListSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QString a = left.data().toString();
    const QString b = right.data().toString();
    const int order = collator_.compare(a, b);
    if (order != 0) return order < 0;
    // Equal texts keep the fill's order.
    return left.row() < right.row();
}

}  // namespace velloran::ui
