// The file list as the list fill sees it: columns with titles, and rows of
// text cells that arrive whole, in batches. The Media Files page implements
// it over its list model; the tests use MemoryRowSink and the headless browse
// command prints the rows as they come.
//
// The column changes come from the UI thread. The fill thread reads the
// column count and titles and writes rows, so those calls must be safe from
// any thread (a widget implementation keeps a copy of the titles), and all
// changes must take effect in the order they are made (a widget
// implementation posts them to its UI thread in order, one event per call,
// and never blocks the fill thread on the UI thread).
#pragma once

#include <string>
#include <vector>

namespace velloran::browser {

// One row of the list: where it goes and its cells, left to right. A row may
// hold fewer cells than the list has columns; the rest are empty.
struct ListRow {
    int index = 0;
    std::vector<std::string> cells;
};

class RowSink {
  public:
    virtual ~RowSink() = default;

    // Removes every column (and the rows' cells with them).
    virtual void deleteAllColumns() = 0;
    // Appends a column (left-aligned, `width` pixels) at `index`.
    virtual void insertColumn(int index, const std::string& title, int width) = 0;
    virtual int columnCount() const = 0;
    // The column's title as the list holds it ("" past the last column).
    virtual std::string columnTitle(int column) const = 0;

    virtual void deleteAllRows() = 0;
    // Inserts whole rows, in order: each at its index, or at the end when the
    // index is past the last row.
    virtual void insertRows(std::vector<ListRow> rows) = 0;

    // A fill owns the list from fillStarted() to fillFinished(); in between it
    // reports the rows listed so far after each batch. `complete` is false
    // when the fill was cancelled by a newer selection.
    virtual void fillStarted() {}
    virtual void fillProgress(int rowsListed) { (void)rowsListed; }
    virtual void fillFinished(int rowsListed, bool complete) {
        (void)rowsListed;
        (void)complete;
    }
};

}  // namespace velloran::browser
