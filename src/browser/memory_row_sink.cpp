/*
 * Keeps a list's columns, rows and fill reports in memory behind one mutex, so the fill thread can
 * insert rows while the UI or a test reads them. Every accessor returns a copy taken under the
 * lock. insertRows collects the cells it wrote and calls the cell observer only after releasing
 * the lock, so an observer may call back into the sink without blocking on the non-recursive
 * mutex.
 */
#include "browser/memory_row_sink.h"

#include <algorithm>

namespace velloran::browser {

void MemoryRowSink::deleteAllColumns() {
    std::lock_guard lock(mutex_);
    columns_.clear();
    // Rows keep their place but lose every cell, so row indices stay valid while the columns are
    // rebuilt.
    for (auto& row : rows_) row.clear();
}

void MemoryRowSink::insertColumn(int index, const std::string& title, int) {
    std::lock_guard lock(mutex_);
    // An index out of range appends: with three columns, index -1 or 7 becomes 3.
    if (index < 0 || index > static_cast<int>(columns_.size())) index = columns_.size();
    columns_.insert(columns_.begin() + index, title);
    // Each row grows or shrinks at its end to the new column count; its existing cells keep their
    // positions.
    for (auto& row : rows_) row.resize(columns_.size());
}

int MemoryRowSink::columnCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(columns_.size());
}

std::string MemoryRowSink::columnTitle(int column) const {
    std::lock_guard lock(mutex_);
    return column >= 0 && column < static_cast<int>(columns_.size()) ? columns_[column]
                                                                     : std::string();
}

void MemoryRowSink::deleteAllRows() {
    std::lock_guard lock(mutex_);
    rows_.clear();
}

void MemoryRowSink::insertRows(std::vector<ListRow> rows) {
    std::vector<std::pair<int, int>> cells;
    std::function<void(int, int)> observer;
    {
        std::lock_guard lock(mutex_);
        // Counts calls, not rows: one batch of 50 rows adds 1.
        ++batches_;
        for (ListRow& r : rows) {
            int index = r.index;
            if (index < 0 || index > static_cast<int>(rows_.size())) index = rows_.size();
            const int written = static_cast<int>(r.cells.size());
            // Pads or cuts the row to the column count, keeping at least one cell when no columns
            // exist yet.
            r.cells.resize(std::max<size_t>(columns_.size(), 1));
            rows_.insert(rows_.begin() + index, std::move(r.cells));
            // Each cell the row brought is recorded with the row index it got at this insertion.
            for (int column = 0; column < written; ++column) cells.emplace_back(index, column);
        }
        // The observer is copied while the lock is held, so a concurrent setCellObserver cannot
        // swap it during the calls below.
        observer = observer_;
    }
    if (observer) {
        for (auto [row, column] : cells) observer(row, column);
    }
}

void MemoryRowSink::fillStarted() {
    std::lock_guard lock(mutex_);
    events_.push_back("started");
}

void MemoryRowSink::fillProgress(int rowsListed) {
    std::lock_guard lock(mutex_);
    events_.push_back("progress " + std::to_string(rowsListed));
}

void MemoryRowSink::fillFinished(int rowsListed, bool complete) {
    std::lock_guard lock(mutex_);
    // A fill that ended early is told apart from a complete one: "cancelled 12" versus "finished
    // 12".
    events_.push_back((complete ? "finished " : "cancelled ") + std::to_string(rowsListed));
}

std::vector<std::string> MemoryRowSink::fillEvents() const {
    std::lock_guard lock(mutex_);
    return events_;
}

int MemoryRowSink::batches() const {
    std::lock_guard lock(mutex_);
    return batches_;
}

std::vector<std::string> MemoryRowSink::columns() const {
    std::lock_guard lock(mutex_);
    return columns_;
}

std::vector<std::vector<std::string>> MemoryRowSink::rows() const {
    std::lock_guard lock(mutex_);
    return rows_;
}

void MemoryRowSink::setCellObserver(std::function<void(int, int)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

}  // namespace velloran::browser
