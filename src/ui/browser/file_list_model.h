// The file list's rows as a Qt table model. Rows arrive in batches from the
// list fill (through FileListSink, queued onto the UI thread); the model keeps
// the texts as the view shows them and knows whether a fill is running.
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QCollator>
#include <QStringList>

#include <vector>

namespace velloran::ui {

struct QtListRow {
    int index = 0;
    QStringList cells;
};

class FileListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit FileListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The columns, left to right; every row goes with them.
    void setColumns(const QStringList& titles);
    const QStringList& columns() const { return titles_; }
    void clearRows();
    // Inserts each row at its index (at the end when past the last row).
    void insertRows(std::vector<QtListRow> rows);
    // One row's cells, as many as there are columns.
    const QStringList& rowCells(int row) const { return rows_[row]; }
    // Sets cells of every row whose cell in `keyColumn` is `key`.
    void setCellsWhere(int keyColumn, const QString& key,
                       const std::vector<std::pair<int, QString>>& cells);

    void setFillState(bool running, int rowsListed);
    bool fillRunning() const { return fillRunning_; }
    int rowsListed() const { return rowsListed_; }

  signals:
    void fillStateChanged(bool running, int rowsListed);

  private:
    QStringList titles_;
    std::vector<QStringList> rows_;
    bool fillRunning_ = false;
    int rowsListed_ = 0;
};

// Sorts by a column in the way people read: numbers by value, texts without
// regard to letter case. Column -1 keeps the fill's order.
class FileListSortModel : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    explicit FileListSortModel(QObject* parent = nullptr);

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

  private:
    QCollator collator_;
};

}  // namespace velloran::ui
