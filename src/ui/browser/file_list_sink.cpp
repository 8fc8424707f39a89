/*
 * Turns each RowSink call from the fill thread into a lambda queued to the model's thread by post.
 * Because model_ is a QPointer, a call is dropped once the model has been destroyed. Column titles
 * live in a mutex-guarded copy, so columnCount and columnTitle answer on the fill thread without
 * touching the model. Each column change sends the whole title list to setColumns, which also
 * clears the model's rows.
 */
#include "ui/browser/file_list_sink.h"

#include "ui/browser/file_list_model.h"

#include <QMetaObject>

#include <memory>

namespace velloran::ui {

FileListSink::FileListSink(FileListModel& model) : model_(&model) {}

template <typename F>
void FileListSink::post(F&& f) {
    FileListModel* model = model_.data();
    // The pointer is read once; a null model drops the call.
    if (!model) return;
    // A queued invocation runs f later in the model's thread's event loop, in posting order.
    QMetaObject::invokeMethod(
        model, [model, f = std::forward<F>(f)]() mutable { f(*model); }, Qt::QueuedConnection);
}

void FileListSink::deleteAllColumns() {
    {
        std::lock_guard lock(mutex_);
        titles_.clear();
    }
    post([](FileListModel& m) { m.setColumns({}); });
}

void FileListSink::insertColumn(int index, const std::string& title, int) {
    QStringList titles;
    {
        std::lock_guard lock(mutex_);
        // An index out of range appends the title. For example, with two titles an index of 7
        // becomes 2.
        if (index < 0 || index > static_cast<int>(titles_.size())) index = titles_.size();
        titles_.insert(titles_.begin() + index, title);
        for (const std::string& t : titles_) titles.append(QString::fromStdString(t));
    }
    post([titles](FileListModel& m) { m.setColumns(titles); });
}

int FileListSink::columnCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(titles_.size());
}

std::string FileListSink::columnTitle(int column) const {
    std::lock_guard lock(mutex_);
    return column >= 0 && column < static_cast<int>(titles_.size()) ? titles_[column]
                                                                    : std::string();
}

void FileListSink::deleteAllRows() {
    post([](FileListModel& m) { m.clearRows(); });
}

void FileListSink::insertRows(std::vector<browser::ListRow> rows) {
    // The texts become QStrings here, on the fill thread, so the UI thread
    // only inserts them.
    auto converted = std::make_shared<std::vector<QtListRow>>();
    converted->reserve(rows.size());
    for (const browser::ListRow& row : rows) {
        QtListRow r{row.index, {}};
        r.cells.reserve(static_cast<qsizetype>(row.cells.size()));
        for (const std::string& cell : row.cells) r.cells.append(QString::fromStdString(cell));
        converted->push_back(std::move(r));
    }
    post([converted](FileListModel& m) { m.insertRows(std::move(*converted)); });
}

void FileListSink::fillStarted() {
    post([](FileListModel& m) { m.setFillState(true, 0); });
}

void FileListSink::fillProgress(int rowsListed) {
    post([rowsListed](FileListModel& m) { m.setFillState(true, rowsListed); });
}

// The complete flag is not passed on; the model only learns that the fill stopped and how many
// rows it listed.
void FileListSink::fillFinished(int rowsListed, bool) {
    post([rowsListed](FileListModel& m) { m.setFillState(false, rowsListed); });
}

}  // namespace velloran::ui
