// A RowSink held in memory, safe to use from the UI and the fill thread.
#pragma once

#include "browser/row_sink.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace velloran::browser {

class MemoryRowSink : public RowSink {
  public:
    void deleteAllColumns() override;
    void insertColumn(int index, const std::string& title, int width) override;
    int columnCount() const override;
    std::string columnTitle(int column) const override;
    void deleteAllRows() override;
    int insertRow(int index, const std::string& text) override;
    void setCell(int row, int column, const std::string& text) override;

    std::vector<std::string> columns() const;
    std::vector<std::vector<std::string>> rows() const;

    // Called after every cell written (row, column), outside the lock: lets a
    // test watch or slow down a fill.
    void setCellObserver(std::function<void(int row, int column)> observer);

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> columns_;
    std::vector<std::vector<std::string>> rows_;
    std::function<void(int, int)> observer_;
};

}  // namespace velloran::browser
