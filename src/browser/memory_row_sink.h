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
    void insertRows(std::vector<ListRow> rows) override;
    void fillStarted() override;
    void fillProgress(int rowsListed) override;
    void fillFinished(int rowsListed, bool complete) override;

    std::vector<std::string> columns() const;
    std::vector<std::vector<std::string>> rows() const;

    // Called for every cell of every row inserted (row, column), outside the
    // lock: lets a test watch or slow down a fill.
    void setCellObserver(std::function<void(int row, int column)> observer);

    // What the fill reported: "started", "progress N", "finished N" or
    // "cancelled N", in order.
    std::vector<std::string> fillEvents() const;
    int batches() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> columns_;
    std::vector<std::vector<std::string>> rows_;
    std::function<void(int, int)> observer_;
    std::vector<std::string> events_;
    int batches_ = 0;
};

}  // namespace velloran::browser
