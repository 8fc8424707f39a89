// A page of the main property sheet. The sheet tells a page when it becomes
// the current page and asks it before the user leaves it, so that a page can
// refresh what it shows and keep the user on it while a change is unfinished.
#pragma once

#include <QWidget>

namespace velloran::ui {

class SheetPage : public QWidget {
    Q_OBJECT
  public:
    explicit SheetPage(QWidget* parent = nullptr);
    ~SheetPage() override;

    // The sheet made this page the current one (also at the sheet's first show).
    virtual void pageActivated() {}
    // The user is leaving this page; false keeps the page current.
    virtual bool pageLeaving() { return true; }
};

}  // namespace velloran::ui
