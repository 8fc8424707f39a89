// The file list as the list fill sees it: columns with titles, rows of text
// cells. The Media Files page implements it over its list widget; the tests
// and the headless browse command use MemoryRowSink.
//
// The column calls come from the UI thread. The row calls also come from the
// list-filling thread; an implementation applies all calls in the order they
// are made (a widget implementation posts them to its UI thread in order).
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
