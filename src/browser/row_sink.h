// The file list as the list fill sees it: columns with titles, rows of text
// cells. The Media Files page implements it over its list widget; the tests
// and the headless browse command use MemoryRowSink.
//
// The column changes come from the UI thread. The fill thread reads the
// column count and titles and writes rows, so those calls must be safe from
// any thread (a widget implementation keeps a copy of the titles), and all
// changes must take effect in the order they are made (a widget
// implementation posts them to its UI thread in order, and never blocks the
// fill thread on the UI thread).
#pragma once

#include <string>

namespace velloran::browser {

class RowSink {
  public:
    virtual ~RowSink() = default;

    virtual void deleteAllColumns() = 0;
    // Appends a column (left-aligned, `width` pixels) at `index`.
    virtual void insertColumn(int index, const std::string& title, int width) = 0;
    virtual int columnCount() const = 0;
    // The column's title as the list holds it ("" past the last column).
    virtual std::string columnTitle(int column) const = 0;

    virtual void deleteAllRows() = 0;
    // Inserts a row whose first cell is `text` at `index` (at the end when
    // `index` is past the last row) and returns the index it got.
    virtual int insertRow(int index, const std::string& text) = 0;
    // Sets a cell of an existing row; a row or column that does not exist is
    // ignored.
    virtual void setCell(int row, int column, const std::string& text) = 0;
};

}  // namespace velloran::browser
