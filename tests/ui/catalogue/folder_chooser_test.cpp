/*
 * Tests the folder chooser dialog against real folders made under the fixture's media folder. Each
 * test opens the dialog on a single place, expands branches, and waits until fillsInHand() reaches
 * zero before reading the tree. Listing is checked for order, folders-only content, hidden
 * folders, no duplicates on re-expansion, and insertion in chunks. Accepting and rejecting are
 * checked through the chosen-folder record and the remembered chooser path.
 */
#include "ui/catalogue/folder_chooser_dialog.h"

#include "catalogue/scan/chosen_folder.h"
#include "ui/support/program_folder.h"

#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>

#include <fstream>

namespace velloran::ui::testing {
namespace {

class FolderChooserTest : public ProgramFolder {
  protected:
    // Gives the dialog a single Home place titled Top and rooted at folder, so topLevelItem(0) is
    // that place; the dialog is shown before it is returned.
    std::unique_ptr<FolderChooserDialog> openOn(const std::string& folder) {
        auto dialog = std::make_unique<FolderChooserDialog>(
            nullptr, std::vector<browser::Place>{{browser::PlaceKind::Home, "Top", folder}});
        dialog->show();
        return dialog;
    }
    static QStringList children(QTreeWidgetItem* item) {
        QStringList names;
        for (int i = 0; i < item->childCount(); ++i) names << item->child(i)->text(0);
        return names;
    }
    static void expand(FolderChooserDialog& d, QTreeWidgetItem* item) {
        item->setExpanded(true);
        // Expanding starts a listing that completes later; the helper returns only once the dialog
        // reports no fills still in hand.
        ASSERT_TRUE(waitUntil([&] { return d.fillsInHand() == 0; }));
    }
};

TEST_F(FolderChooserTest, FillsEachBranchOnceWithFoldersOnlyHiddenOnesIncluded) {
    for (const char* d : {"Music/Rock", "Music/jazz", "Music/.covers", "Video10", "video9"})
        std::filesystem::create_directories(media(d));
    put("Music/song.mp3");
    auto dialog = openOn(media());
    QTreeWidgetItem* top = dialog->tree()->topLevelItem(0);
    EXPECT_EQ(top->childCount(), 0);  // nothing listed before it is expanded
    expand(*dialog, top);
    // The expected order ignores case and compares digits as numbers: video9 comes before Video10
    // because 9 < 10, and the file song.mp3 is absent because only folders are listed.
    EXPECT_EQ(children(top), (QStringList{"Music", "video9", "Video10"}));
    QTreeWidgetItem* music = top->child(0);
    expand(*dialog, music);
    EXPECT_EQ(children(music), (QStringList{".covers", "jazz", "Rock"}));
    // Collapsing and expanding again must not list the branch a second time.
    music->setExpanded(false);
    expand(*dialog, music);
    EXPECT_EQ(children(music), (QStringList{".covers", "jazz", "Rock"}));  // no duplicates
    // A folder without subfolders loses its expander once it has been looked at.
    QTreeWidgetItem* rock = music->child(2);
    EXPECT_EQ(rock->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    expand(*dialog, rock);
    EXPECT_EQ(rock->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);

    // OK hands on the display name and the path with a trailing separator.
    auto& record = catalogue::scan::ChosenFolderRecord::instance();
    // The folder was created without a trailing separator, so the one in the expected path comes
    // from the dialog.
    dialog->tree()->setCurrentItem(rock);
    dialog->accept();
    EXPECT_TRUE(record.chosen());
    EXPECT_EQ(record.last()->displayName, "Rock");
    EXPECT_EQ(record.last()->path, media("Music/Rock/"));
}

TEST_F(FolderChooserTest, OkWithoutASelectionChoosesNothingAndCancelKeepsThePath) {
    std::filesystem::create_directories(media("A"));
    auto& record = catalogue::scan::ChosenFolderRecord::instance();
    auto dialog = openOn(media());
    // Nothing is selected yet, so accepting records no choice.
    dialog->accept();
    EXPECT_FALSE(record.chosen());
    dialog = openOn(media());
    expand(*dialog, dialog->tree()->topLevelItem(0));
    dialog->tree()->setCurrentItem(dialog->tree()->topLevelItem(0)->child(0));
    // Rejecting still remembers the selected folder, here A with its trailing separator.
    dialog->reject();
    EXPECT_FALSE(record.chosen());
    EXPECT_EQ(browser::lastChooserPath(), media("A/"));
}

TEST_F(FolderChooserTest, OpensAgainWhereItWasCancelled) {
    std::filesystem::create_directories(media("Music/Rock/Live"));
    std::filesystem::create_directories(media("Video"));
    browser::cancelFolderChooser(media("Music/Rock/"));
    auto dialog = openOn(media());
    // The dialog reaches the remembered path only after it opens, so the test polls for it.
    ASSERT_TRUE(waitUntil([&] { return dialog->currentPath() == media("Music/Rock/"); }));
    EXPECT_EQ(dialog->tree()->currentItem()->text(0), "Rock");
    // A path that is gone opens the tree as usual.
    browser::cancelFolderChooser(media("Gone/"));
    dialog = openOn(media());
    // A remembered path that no longer exists leaves nothing selected.
    EXPECT_EQ(dialog->tree()->currentItem(), nullptr);
    browser::cancelFolderChooser("");
}

TEST_F(FolderChooserTest, TenThousandSubfoldersAreInsertedInChunks) {
    const int n = 10000;
    for (int i = 0; i < n; ++i) std::filesystem::create_directory(media("d" + std::to_string(i)));
    auto dialog = openOn(media());
    QTreeWidgetItem* top = dialog->tree()->topLevelItem(0);
    // Record every count the branch passes through while the event loop runs.
    std::vector<int> seen;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { seen.push_back(top->childCount()); });
    top->setExpanded(true);
    // The listing runs on its own thread: the expansion returns at once.
    EXPECT_EQ(top->childCount(), 0);
    // A zero-interval timer fires on each pass of the event loop, so it samples the branch size
    // between insertions.
    probe.start(0);
    ASSERT_TRUE(waitUntil([&] { return dialog->fillsInHand() == 0; }));
    probe.stop();
    EXPECT_EQ(top->childCount(), n);
    // Any sample strictly between 0 and 10000 shows that the branch grew in several steps.
    bool partial = std::any_of(seen.begin(), seen.end(), [&](int c) { return c > 0 && c < n; });
    EXPECT_TRUE(partial) << "the branch was filled in one go";
    EXPECT_EQ(top->child(0)->text(0), "d0");
    // Numeric order puts d2 third, after d0 and d1, where plain string order would put d10 there.
    EXPECT_EQ(top->child(2)->text(0), "d2");
    EXPECT_EQ(top->child(n - 1)->text(0), "d9999");
}

}  // namespace
}  // namespace velloran::ui::testing
