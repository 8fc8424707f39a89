// The Internet Radio List page: the station files of "RadioList" with their
// icon, the selected station's title as its description, Refresh, and
// Delete (button, menu, Delete key) for one or several stations. Links
// dropped on the drop window are downloaded by the page's downloader.
#pragma once

#include <string>

#include "ui/shell/sheet_page.h"

class QLabel;
class QMenu;
class QPushButton;
class QTextEdit;
class QTableWidget;

namespace velloran::ui {

class RadioDownloader;

class RadioPage : public SheetPage {
    Q_OBJECT
  public:
    // `stationFolder` "" = "RadioList" in the current directory.
    explicit RadioPage(const std::string& stationFolder = {}, QWidget* parent = nullptr);
    ~RadioPage() override;

    void pageActivated() override;
    bool pageLeaving() override;

    const std::string& stationFolder() const { return folder_; }
    RadioDownloader* downloader() const { return downloader_; }
    QTableWidget* stationList() const { return list_; }
    QTextEdit* description() const { return description_; }
    QLabel* statusLine() const { return status_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* deleteButton() const { return delete_; }
    QMenu* popupMenu() const { return menu_; }

  public slots:
    // Refresh, WM_RADIO_REFRESH: the list read again from the folder.
    void refresh();
    void deleteSelected();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showTitle();
    void clear();

    std::string folder_;
    RadioDownloader* downloader_ = nullptr;
    QTableWidget* list_ = nullptr;
    QTextEdit* description_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* delete_ = nullptr;
    QMenu* menu_ = nullptr;
};

}  // namespace velloran::ui
