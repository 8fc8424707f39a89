// Every window in every language: each page of the main sheet and each dialog
// is built offscreen at its default size, and no label, button, group title,
// tab or column title is cut (its text fits the widget, measured with the
// widget's own font).
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "app/configuration.h"
#include "app/media_files_texts.h"
#include "browser/list_fill.h"
#include "catalogue/db/catalogue_files.h"
#include "ui/browser/media_files_page.h"
#include "ui/browser/metadata_edit_dialog.h"
#include "ui/catalogue/error_info_dialog.h"
#include "ui/catalogue/folder_chooser_dialog.h"
#include "ui/catalogue/scheduler_dialog.h"
#include "ui/catalogue/upgrade_wait_dialog.h"
#include "ui/shell/about_dialog.h"
#include "ui/shell/property_sheet.h"
#include "ui/support/ui_program_folder.h"

namespace velloran::ui {
namespace {

using uitest::UiProgramFolder;

// Returns the text as drawn: a single ampersand marks an accelerator and vanishes, a doubled one
// becomes one, so "Save && &Quit" gives "Save & Quit". The doubled pair is parked on \x01 first,
// so the removal does not eat it.
QString plain(QString text) {
    // Accelerator marks take no room ("&&" is a literal ampersand).
    text.replace("&&", "\x01");
    text.remove('&');
    text.replace('\x01', '&');
    return text;
}

// Builds a slash-separated path from the top window down to w, using each widget's object name or,
// where it has none, its class name, so a report says which widget was cut.
QString where(const QWidget* w) {
    QString path;
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        const QString name =
            p->objectName().isEmpty() ? p->metaObject()->className() : p->objectName();
        path = name + (path.isEmpty() ? "" : "/" + path);
    }
    return path;
}

// The texts of `root` that do not fit their widgets, one line each.
QStringList cutTexts(QWidget* root) {
    QStringList cut;
    auto report = [&](const QWidget* w, const QString& text, int need, int have) {
        cut << QString("%1 \"%2\": needs %3 px, has %4").arg(where(w), text).arg(need).arg(have);
    };
    // findChildren searches recursively, so every descendant is checked; hidden widgets are
    // skipped because they take no room on screen.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        const QFontMetrics fm = w->fontMetrics();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QString text = plain(label->text());
            // Rich-text and pixmap labels are skipped, since their drawn width is not the plain
            // text's advance.
            if (text.isEmpty() || label->textFormat() == Qt::RichText || !label->pixmap().isNull())
                continue;
            if (label->wordWrap()) {
                // A wrapping label is cut when the height it needs at its current width exceeds
                // its contents height, with one pixel of slack.
                const int need = label->heightForWidth(label->contentsRect().width());
                if (need > label->contentsRect().height() + 1)
                    report(w, text, need, label->contentsRect().height());
            } else {
                int need = 0;
                // Without wrapping, the widest line of a multi-line text is what must fit.
                for (const QString& line : text.split('\n'))
                    need = std::max(need, fm.horizontalAdvance(line));
                if (need > label->contentsRect().width() + 1)
                    report(w, text, need, label->contentsRect().width());
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (plain(button->text()).isEmpty()) continue;
            // A button is judged by its own size hint, which already includes the style's padding
            // and indicator, again with one pixel of slack.
            if (button->width() + 1 < button->sizeHint().width())
                report(w, plain(button->text()), button->sizeHint().width(), button->width());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            const QString title = plain(group->title());
            const int need = fm.horizontalAdvance(title) + 16;  // the frame's inset on each side
            if (!title.isEmpty() && need > group->width()) report(w, title, need, group->width());
        } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < bar->count(); ++i) {
                // 8 px of room around a tab title: a title 60 px wide needs a tab of 68 px.
                const int need = fm.horizontalAdvance(plain(bar->tabText(i))) + 8;
                // A tab narrower than its text is elided; one past the bar's end
                // is behind the scroll buttons.
                if (bar->tabRect(i).width() < need || bar->tabRect(i).right() > bar->width())
                    report(w, plain(bar->tabText(i)), need, bar->tabRect(i).width());
            }
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            // Only horizontal headers with a model have column titles to measure.
            if (header->orientation() != Qt::Horizontal || !header->model()) continue;
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i)) continue;
                const QString title =
                    header->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
                // The same 8 px allowance as for tabs, compared with the section's current width;
                // hidden sections are skipped.
                const int need = fm.horizontalAdvance(title) + 8;
                if (!title.isEmpty() && header->sectionSize(i) < need)
                    report(w, title, need, header->sectionSize(i));
            }
        }
    }
    return cut;
}

class EveryLanguage : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryLanguage, NoTextOfTheSheetOrItsDialogsIsCut) {
    // Both brands run in each language, each with its own program folder and published catalogue.
    for (const char* brand : {"HALMERIX", "TAVRO"}) {
        UiProgramFolder folder(brand);
        folder.useLanguage(GetParam());
        ASSERT_TRUE(catalogue::db::ensurePublishedCatalogue());
        {
            CMyPropertySheet::Options options;
            options.trayAvailable = true;
            CMyPropertySheet sheet(*app::currentBrandTraits(), folder.title(), options);
            sheet.show();
            // Each page is made current and events are processed, so its layout is settled before
            // it is measured.
            for (int i = 0; i < sheet.tabs()->count(); ++i) {
                sheet.tabs()->setCurrentIndex(i);
                QApplication::processEvents();
                const QStringList cut = cutTexts(&sheet);
                EXPECT_TRUE(cut.isEmpty()) << brand << " " << GetParam() << ", page \""
                                           << sheet.tabs()->tabText(i).toStdString() << "\":\n"
                                           << cut.join('\n').toStdString();
                // The file list's columns, for each kind of list.
                auto* media = qobject_cast<CMyMediaDisplayPage*>(sheet.tabs()->widget(i));
                // Only media pages get the extra check of the file list's columns.
                if (!media) continue;
                using C = app::Container;
                const auto& texts = *app::mediaFilesTexts();
                // For each kind, the root and its all-items container are found by their
                // translated names and selected, and the list is filled before its headers are
                // measured.
                for (auto [root, all] : {std::pair{C::MusicRoot, C::MusicAllTracks},
                                         std::pair{C::MovieRoot, C::MovieAllVideos},
                                         std::pair{C::PhotoRoot, C::PhotoAllPhotos}}) {
                    QTreeWidget* tree = media->tree();
                    QTreeWidgetItem* top = nullptr;
                    for (int t = 0; t < tree->topLevelItemCount(); ++t)
                        if (tree->topLevelItem(t)->text(0).toStdString() == texts.container(root))
                            top = tree->topLevelItem(t);
                    ASSERT_TRUE(top) << texts.container(root);
                    tree->expandItem(top);
                    QTreeWidgetItem* item = nullptr;
                    for (int t = 0; t < top->childCount(); ++t)
                        if (top->child(t)->text(0).toStdString() == texts.container(all))
                            item = top->child(t);
                    ASSERT_TRUE(item) << texts.container(all);
                    tree->setCurrentItem(item);
                    // Waiting for the fills and then processing events lets the columns take their
                    // final titles and widths.
                    media->listFill().waitForFills();
                    QApplication::processEvents();
                    const QStringList columns = cutTexts(media);
                    EXPECT_TRUE(columns.isEmpty())
                        << brand << " " << GetParam() << ", " << texts.container(all) << ":\n"
                        << columns.join('\n').toStdString();
                }
            }
            std::atomic<int> upgrading{1};  // the wait dialog stays up while it is 1
            // Each dialog is built in its default state: the error dialog gets the folder path
            // with a trailing separator, and the metadata editor gets a file name with empty tags.
            const std::pair<const char*, std::unique_ptr<QDialog>> dialogs[] = {
                {"About", std::make_unique<AboutDialog>(*app::currentBrandTraits())},
                {"Scheduler", std::make_unique<SchedulerDialog>()},
                {"Folder chooser", std::make_unique<FolderChooserDialog>()},
                {"Error information", std::make_unique<ErrorInfoDialog>(folder.dir() + "/")},
                {"Upgrade wait", std::make_unique<UpgradeWaitDialog>(nullptr, &upgrading)},
                {"Metadata edit",
                 std::make_unique<MetadataEditDialog>(
                     QString::fromStdString(folder.dir() + "/a.mp3"), browser::TagTexts{})},
            };
            // Each dialog is shown, measured and hidden before the next one.
            for (const auto& [name, dialog] : dialogs) {
                dialog->show();
                QApplication::processEvents();
                const QStringList cut = cutTexts(dialog.get());
                EXPECT_TRUE(cut.isEmpty()) << brand << " " << GetParam() << ", " << name << ":\n"
                                           << cut.join('\n').toStdString();
                dialog->hide();
            }
        }
        folder.useLanguage("00");  // the next tests read English texts
    }
}

// One test per language code, named language00 to language05; 00 is also the code each run
// switches back to at its end.
INSTANTIATE_TEST_SUITE_P(Languages, EveryLanguage,
                         ::testing::Values("00", "01", "02", "03", "04", "05"),
                         [](const auto& info) { return std::string("language") + info.param; });

}  // namespace
}  // namespace velloran::ui
