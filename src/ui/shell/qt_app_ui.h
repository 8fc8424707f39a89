// The desktop's side of start-up: CVelloranApp calls these for the drop
// window, the main sheet and its run, and the one message box.
#pragma once

#include <QPointer>

#include "app/velloran_app.h"
#include "shell/server_control.h"

namespace velloran::ui {

class DropWindow;

class QtAppUi : public app::AppUi {
  public:
    explicit QtAppUi(app::CVelloranApp* app = nullptr, shell::ServerControlOptions server = {})
        : app_(app), server_(std::move(server)) {}
    ~QtAppUi() override;

    void createDropWindow(const app::BrandTraits& brand) override;
    void runMainSheet(const app::BrandTraits& brand, const std::string& caption) override;
    void showMessage(const std::string& text) override;

    // The result the sheet's loop ended with (1 after Exit); -1 when the
    // main window could not be registered.
    int sheetResult() const { return sheetResult_; }

  private:
    app::CVelloranApp* app_;
    shell::ServerControlOptions server_;
    QPointer<DropWindow> dropWindow_;
    int sheetResult_ = 0;
};

}  // namespace velloran::ui
