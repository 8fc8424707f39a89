#include "browser/memory_row_sink.h"

namespace velloran::browser {

void MemoryRowSink::deleteAllColumns() {
    std::lock_guard lock(mutex_);
    columns_.clear();
    for (auto& row : rows_) row.clear();
}

void MemoryRowSink::insertColumn(int index, const std::string& title, int) {
    std::lock_guard lock(mutex_);
    if (index < 0 || index > static_cast<int>(columns_.size())) index = columns_.size();
    columns_.insert(columns_.begin() + index, title);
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

int MemoryRowSink::insertRow(int index, const std::string& text) {
    std::function<void(int, int)> observer;
    {
        std::lock_guard lock(mutex_);
        if (index < 0 || index > static_cast<int>(rows_.size())) index = rows_.size();
        std::vector<std::string> row(std::max<size_t>(columns_.size(), 1));
        row[0] = text;
        rows_.insert(rows_.begin() + index, std::move(row));
        observer = observer_;
    }
    if (observer) observer(index, 0);
    return index;
}

void MemoryRowSink::setCell(int row, int column, const std::string& text) {
    std::function<void(int, int)> observer;
    {
        std::lock_guard lock(mutex_);
        if (row < 0 || row >= static_cast<int>(rows_.size())) return;
        if (column < 0 || column >= static_cast<int>(rows_[row].size())) return;
        rows_[row][column] = text;
        observer = observer_;
    }
    if (observer) observer(row, column);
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
