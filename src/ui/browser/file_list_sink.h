// The list fill's RowSink for the Qt file list. The fill thread calls it; each
// call becomes one queued event on the model's (UI) thread, in order, so the
// fill never waits for the UI and the UI gets one event per batch of rows.
// The column titles are kept here as well, under a lock, because the fill
// reads them from its own thread.
#pragma once

#include "browser/row_sink.h"

#include <QPointer>

#include <mutex>
#include <string>
#include <vector>

namespace velloran::ui {

class FileListModel;

class FileListSink final : public browser::RowSink {
  public:
    explicit FileListSink(FileListModel& model);

    void deleteAllColumns() override;
    void insertColumn(int index, const std::string& title, int width) override;
    int columnCount() const override;
    std::string columnTitle(int column) const override;
    void deleteAllRows() override;
    void insertRows(std::vector<browser::ListRow> rows) override;
    void fillStarted() override;
    void fillProgress(int rowsListed) override;
    void fillFinished(int rowsListed, bool complete) override;

  private:
    template <typename F>
    void post(F&& f);
    QPointer<FileListModel> model_;
    mutable std::mutex mutex_;
    std::vector<std::string> titles_;
};

}  // namespace velloran::ui
