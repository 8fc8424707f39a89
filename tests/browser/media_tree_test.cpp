/*
 * Tests how the media tree model fills a tree as items are expanded and collapsed, using the
 * catalogue and shared folders that the BrowserTest fixture prepares. The fixture owns one
 * in-memory tree and creates the model over it on first use. Its expand() helper walks item texts
 * the way a user would, driving the model through OnItemExpanding. Expected lines end in "/" where
 * an item offers an expand button. The last test swaps in a tree that reuses deleted item handles,
 * to check that the folder records follow the new items and not the reused handles.
 */
#include "browser/media_tree.h"

#include "browser/memory_tree.h"
#include "catalogue/db/catalogue_files.h"
#include "support/browser_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velloran::browser {
namespace {

using testing::BrowserTest;
using testing::childLines;
using testing::englishTexts;
using testing::mp3File;
using Lines = std::vector<std::string>;

// Tests that need no special brand or tree share tree_ and the model built over it; a test must
// put and share its files before relying on what an expansion shows.
class MediaTreeTest : public BrowserTest {
  protected:
    // Only the first call builds the model, so a brand passed to a later call is ignored; the
    // default brand is one whose roots include OnlineMedia.
    MediaTreeModel& model(const std::string& brand = "HALMERIX") {
        if (!model_) {
            model_ = std::make_unique<MediaTreeModel>(
                tree_, MediaTreeOptions{englishTexts(), brand, std::string()});
            // Roots must exist before any expansion, since expand() looks items up by text from
            // the top.
            model_->BuildRoots();
        }
        return *model_;
    }
    // Top-level items are looked up as children of kNoItem.
    TreeItem root(const std::string& name) { return tree_.findChild(kNoItem, name); }
    // Expands the item at a path of texts, as a user would reach it: items on
    // the way are expanded when they do not show their children yet.
    TreeItem expand(const std::vector<std::string>& path) {
        TreeItem item = kNoItem;
        for (size_t i = 0; i < path.size(); ++i) {
            item = tree_.findChild(item, path[i]);
            EXPECT_NE(item, kNoItem) << path[i];
            if (item == kNoItem) return kNoItem;
            // Items along the path are expanded only while they hold no real children yet, so an
            // earlier expansion is not redone; the last item is always expanded, which reruns its
            // tests. For {"Music", "Genres"}, Music is expanded only if its first child is still
            // empty text, and Genres is always expanded.
            if (i + 1 == path.size() || !showsChildren(item)) model().OnItemExpanding(item, true);
        }
        return item;
    }
    // True only when the first child has text: a lone empty-text child is the placeholder that
    // keeps a collapsed item expandable, while {"raw", ""} counts as shown.
    bool showsChildren(TreeItem item) const {
        const auto children = tree_.children(item);
        return !children.empty() && !tree_.text(children[0]).empty();
    }
    Lines lines(TreeItem item) const { return childLines(tree_, item); }

    // Declared before model_, so the model is destroyed first and never outlives the tree it was
    // built on.
    MemoryTree tree_;
    std::unique_ptr<MediaTreeModel> model_;
};

// With nothing shared, every fixed child is present but none has a button; expanding a group also
// selects it.
TEST_F(MediaTreeTest, EmptyCatalogueShowsFixedChildrenWithoutButtons) {
    model();
    EXPECT_EQ(lines(kNoItem), (Lines{"Movie/", "Music/", "Photo/", "OnlineMedia"}));
    EXPECT_EQ(lines(expand({"Movie"})), (Lines{"All Videos", "Folders"}));
    EXPECT_EQ(lines(expand({"Music"})),
              (Lines{"All Tracks", "Playlists", "Genres", "Artists", "Albums", "Folders"}));
    EXPECT_EQ(lines(expand({"Photo"})), (Lines{"All Photos", "Folders"}));
    EXPECT_EQ(lines(expand({"OnlineMedia"})), Lines{});
    EXPECT_EQ(lines(expand({"Music", "Genres"})), Lines{});
    EXPECT_EQ(tree_.selected(), tree_.findChild(root("Music"), "Genres"));
}

// The brand is matched without regard to letter case: "HaLmErIx" and "corvanth" add OnlineMedia,
// while an empty or unknown brand gives the three fixed roots.
TEST_F(MediaTreeTest, RootsFollowTheBrand) {
    const struct {
        const char* brand;
        Lines roots;
    } cases[] = {
        {"TAVRO", {"Movie", "Music", "Photo"}},
        {"", {"Movie", "Music", "Photo"}},
        {"Can't find this string", {"Movie", "Music", "Photo"}},
        {"HaLmErIx", {"Movie", "Music", "Photo", "OnlineMedia"}},
        {"corvanth", {"Movie", "Music", "Photo", "OnlineMedia"}},
    };
    for (const auto& c : cases) {
        // A fresh tree and model for each case, since the fixture's model is built once with one
        // brand.
        MemoryTree tree;
        MediaTreeModel m(tree, {englishTexts(), std::string(c.brand), std::string()});
        m.BuildRoots();
        Lines roots;
        for (TreeItem item : tree.children(kNoItem)) roots.push_back(tree.text(item));
        EXPECT_EQ(roots, c.roots) << c.brand;
        EXPECT_EQ(m.RootKindOf(tree.findChild(kNoItem, "Photo")), kKindPhoto);
        // The third child of Music is Genres, so RootKindOf answers for descendants with their
        // root's kind, not only for the roots.
        EXPECT_EQ(m.RootKindOf(tree.children(tree.findChild(kNoItem, "Music"))[2]), kKindMusic);
    }
}

TEST_F(MediaTreeTest, PlaylistsAloneGiveGroupButtonsButNoTracks) {
    put("lists/party.m3u", "a.mp3\n");
    put("lists/mix.pls", "[playlist]\nFile1=a.mp3\n");
    put("lists/LOUD.M3U", "a.mp3\n");
    share("lists", "lists");
    model();
    // Any audio row, playlists included, answers the group tests; playlists
    // do not mark their folder as holding audio.
    EXPECT_EQ(lines(expand({"Music"})),
              (Lines{"All Tracks", "Playlists/", "Genres/", "Artists/", "Albums/", "Folders"}));
    // Playlists found in a shared folder give Playlists and the groups a button, while Folders
    // stays without one.
    TreeItem playlists = expand({"Music", "Playlists"});
    // In the order of their (lower-case) titles; the one in capitals is
    // offered too (it lists nothing when selected).
    EXPECT_EQ(lines(playlists), (Lines{"LOUD.M3U", "mix.pls", "party.m3u"}));
    TreeItem party = tree_.findChild(playlists, "party.m3u");
    EXPECT_EQ(model().PlaylistPathOf(party), media("lists/party.m3u"));
    // Items that are not playlists give "<N/A>" instead of a path.
    EXPECT_EQ(model().PlaylistPathOf(root("Music")), "<N/A>");
    // The playlists' placeholder genre forms the only group.
    EXPECT_EQ(lines(expand({"Music", "Genres"})).size(), 1u);
}

// Folders holding no media of the kind, such as notes with only a text file, are left out; 2019
// gets a button because raw below it holds a picture, while 2020 does not.
TEST_F(MediaTreeTest, FoldersListOnlyFoldersWithTheirKind) {
    put("Pictures/2019/a.jpg");
    put("Pictures/2019/raw/b.jpg");
    put("Pictures/2020/c.png");
    put("Pictures/notes/readme.txt");
    put("Songs/album/one.mp3", mp3File("one"));
    share("Pictures", "Pictures");
    share("Songs", "Songs");
    model();

    expand({"Photo"});
    EXPECT_EQ(lines(expand({"Photo", "Folders"})), (Lines{"Pictures/"}));
    TreeItem pictures = expand({"Photo", "Folders", "Pictures"});
    EXPECT_EQ(lines(pictures), (Lines{"2019/", "2020"}));
    TreeItem y2019 = tree_.findChild(pictures, "2019");
    // Folder paths end in "/" and are recorded per kind; asking with another kind gives "".
    EXPECT_EQ(model().FolderPathOf(y2019, kKindPhoto), media("Pictures/2019/"));
    EXPECT_EQ(model().FolderPathOf(y2019, kKindMusic), "");
    EXPECT_EQ(lines(expand({"Photo", "Folders", "Pictures", "2019"})), (Lines{"raw"}));

    expand({"Music"});
    EXPECT_EQ(lines(expand({"Music", "Folders"})), (Lines{"Songs/"}));
    EXPECT_EQ(lines(expand({"Music", "Folders", "Songs"})), (Lines{"album"}));
    // Music has no pictures: Movie's Folders has no button at all.
    EXPECT_EQ(lines(expand({"Movie"})), (Lines{"All Videos", "Folders"}));
}

// Re-expanding deletes the old children and their folder records before building again, so neither
// the items nor the records pile up.
TEST_F(MediaTreeTest, ExpandingTwiceRebuildsWithoutDuplicates) {
    put("Pictures/2019/a.jpg");
    put("Pictures/2020/b.jpg");
    share("Pictures", "Pictures");
    model();
    expand({"Photo"});
    TreeItem folders = expand({"Photo", "Folders"});
    expand({"Photo", "Folders", "Pictures"});
    // Count taken after a full expansion down to Pictures' folders, to compare after the repeated
    // expansions.
    const size_t items = tree_.itemCount();
    model().OnItemExpanding(folders, true);
    model().OnItemExpanding(folders, true);
    EXPECT_EQ(lines(folders), (Lines{"Pictures/"}));
    // Re-expanding Folders dropped the records of Pictures' subfolders, leaving Pictures alone.
    EXPECT_EQ(model().folders().entries(kKindPhoto).size(), 1u);
    TreeItem pictures = expand({"Photo", "Folders", "Pictures"});
    model().OnItemExpanding(pictures, true);
    EXPECT_EQ(lines(pictures), (Lines{"2019", "2020"}));
    EXPECT_EQ(tree_.itemCount(), items);
    // Pictures and its two folders; nothing left of the earlier expansions.
    EXPECT_EQ(model().folders().entries(kKindPhoto).size(), 3u);
}

// Collapsing replaces the children with one placeholder, and the next expansion reruns the content
// tests, so files shared in between now give buttons.
TEST_F(MediaTreeTest, CollapseAndExpandRerunsTheTests) {
    model();
    TreeItem music = expand({"Music"});
    EXPECT_EQ(lines(music),
              (Lines{"All Tracks", "Playlists", "Genres", "Artists", "Albums", "Folders"}));
    model().OnItemExpanding(music, false);
    EXPECT_EQ(lines(music), (Lines{""}));  // one placeholder: the root stays expandable

    put("Songs/one.mp3", mp3File("one", "Ann", "First", "Jazz"));
    share("Songs", "Songs");
    model().OnItemExpanding(music, true);
    EXPECT_EQ(lines(music),
              (Lines{"All Tracks", "Playlists", "Genres/", "Artists/", "Albums/", "Folders/"}));

    // Collapsing Folders rebuilds it as a single placeholder.
    TreeItem folders = expand({"Music", "Folders"});
    expand({"Music", "Folders", "Songs"});
    model().OnItemExpanding(folders, false);
    EXPECT_EQ(lines(folders), (Lines{""}));
    // The collapsed Folders forgets Songs and every folder below it.
    EXPECT_TRUE(model().folders().entries(kKindMusic).empty());
    // Collapsing the root forgets every folder below it.
    expand({"Music", "Folders"});
    // Expanding Folders again records Songs once more, so the next step starts from one record.
    EXPECT_EQ(model().folders().entries(kKindMusic).size(), 1u);
    model().OnItemExpanding(music, false);
    EXPECT_TRUE(model().folders().entries(kKindMusic).empty());
}

// Genre, artist and album values differing only in letter case form one lower-cased group; rows
// without a value form a single "Others" group.
TEST_F(MediaTreeTest, GroupsIgnoreLetterCase) {
    put("Songs/a.mp3", mp3File("a", "Ann", "First", "Rock"));
    put("Songs/b.mp3", mp3File("b", "ANN", "first", "rock"));
    put("Songs/c.mp3", mp3File("c", "Bob", "", "Jazz"));
    put("Songs/d.mp3", mp3File("d"));
    // Rows built from the name say "Others"; tagged files without the tag
    // "others": one group either way.
    put("Songs/e.wav", "RIFF");
    share("Songs", "Songs");
    model();
    expand({"Music"});
    EXPECT_EQ(lines(expand({"Music", "Genres"})), (Lines{"Others", "jazz", "rock"}));
    EXPECT_EQ(lines(expand({"Music", "Artists"})), (Lines{"Others", "ann", "bob"}));
    EXPECT_EQ(lines(expand({"Music", "Albums"})), (Lines{"Others", "first"}));
    // Group values are leaves: expanding one changes nothing.
    TreeItem rock = expand({"Music", "Genres", "rock"});
    // A group value has no children, even after expanding it.
    EXPECT_FALSE(tree_.hasChildren(rock));
}

// Collapsing an inner folder forgets only the records below it: 3 records (Pictures, 2019, raw)
// become 2.
TEST_F(MediaTreeTest, DeeperFolderCollapseKeepsAButtonWhenItHasContent) {
    put("Pictures/2019/raw/a.jpg");
    share("Pictures", "Pictures");
    model();
    expand({"Photo"});
    TreeItem y2019 = expand({"Photo", "Folders", "Pictures", "2019"});
    ASSERT_NE(y2019, kNoItem);
    EXPECT_EQ(lines(y2019), (Lines{"raw"}));
    expand({"Photo", "Folders", "Pictures", "2019", "raw"});
    EXPECT_EQ(model().folders().entries(kKindPhoto).size(), 3u);
    model().OnItemExpanding(y2019, false);
    // "raw" is forgotten; the old children stay until the next expansion,
    // and a placeholder tells that the folder can be expanded again.
    EXPECT_EQ(model().folders().entries(kKindPhoto).size(), 2u);
    // The old children are kept and a placeholder is appended after them, so the folder still
    // shows as expandable.
    EXPECT_EQ(lines(y2019), (Lines{"raw", ""}));
    model().OnItemExpanding(y2019, true);
    // The next expansion replaces both with freshly built children.
    EXPECT_EQ(lines(y2019), (Lines{"raw"}));
}

TEST_F(MediaTreeTest, MissingCatalogueGivesNoButtons) {
    put("Songs/one.mp3", mp3File("one", "Ann", "First", "Jazz"));
    share("Songs", "Songs");
    model();
    // Removed after the model exists, so only later content tests find no catalogue.
    std::filesystem::remove(catalogue::db::kPublishedCatalogue);
    ::testing::internal::CaptureStdout();
    // A missing catalogue makes every content test fail and is reported on standard output.
    EXPECT_FALSE(model().ContentTest("", kHasGenres));
    TreeItem music = expand({"Music"});
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Open DB failed!\n"), std::string::npos);
    EXPECT_EQ(lines(music),
              (Lines{"All Tracks", "Playlists", "Genres", "Artists", "Albums", "Folders"}));
    // The browser never creates the catalogue it reads.
    EXPECT_FALSE(std::filesystem::exists(catalogue::db::kPublishedCatalogue));
}

}  // namespace
}  // namespace velloran::browser

namespace velloran::browser {
namespace {

// A tree whose item handles are reused as soon as items are deleted (the
// first freed first), as a tree widget's may be.
class RecyclingTree : public TreeControl {
  public:
    // Handles freed by deleteChildren are handed out again first-freed-first; otherwise a new one
    // above every earlier handle is used.
    TreeItem appendChild(TreeItem parent, const std::string& text) override {
        uintptr_t id;
        if (!free_.empty()) {
            id = free_.front();
            free_.erase(free_.begin());
        } else {
            id = ++last_;
        }
        // Key 0 stands for the top of the tree, the parent of the roots.
        nodes_[id] = {text, key(parent), {}};
        nodes_[key(parent)].children.push_back(id);
        return reinterpret_cast<TreeItem>(id);
    }
    void deleteChildren(TreeItem item) override {
        // The child list is copied and cleared before recursing, because the recursion erases
        // nodes from the same map.
        std::vector<uintptr_t> children = nodes_[key(item)].children;
        nodes_[key(item)].children.clear();
        // Depth first: for Pictures/2019/raw, raw's handle is freed before 2019's, so the next
        // item appended gets raw's old handle.
        for (uintptr_t child : children) {
            deleteChildren(reinterpret_cast<TreeItem>(child));
            nodes_.erase(child);
            free_.push_back(child);
        }
    }
    TreeItem parent(TreeItem item) const override {
        return reinterpret_cast<TreeItem>(nodes_.at(key(item)).parent);
    }
    std::string text(TreeItem item) const override { return nodes_.at(key(item)).text; }
    bool hasChildren(TreeItem item) const override {
        return !nodes_.at(key(item)).children.empty();
    }
    std::vector<TreeItem> children(TreeItem item) const override {
        std::vector<TreeItem> out;
        for (uintptr_t c : nodes_.at(key(item)).children)
            out.push_back(reinterpret_cast<TreeItem>(c));
        return out;
    }
    void select(TreeItem) override {}
    // A plain text lookup of the test's own, used in place of the fixture's findChild.
    TreeItem find(TreeItem parent, const std::string& text) const {
        for (TreeItem c : children(parent)) {
            if (this->text(c) == text) return c;
        }
        return kNoItem;
    }

  private:
    struct Node {
        std::string text;
        uintptr_t parent = 0;
        std::vector<uintptr_t> children;
    };
    static uintptr_t key(TreeItem item) { return reinterpret_cast<uintptr_t>(item); }
    std::map<uintptr_t, Node> nodes_{{0, Node{}}};
    std::vector<uintptr_t> free_;
    // Starts at 0 so the first handle is 1 and never clashes with the top node.
    uintptr_t last_ = 0;
};

TEST_F(MediaTreeTest, ReusedItemHandlesNeverInheritADeletedFolder) {
    put("Pictures/2019/raw/a.jpg");
    put("Pictures/2019/b.jpg");
    share("Pictures", "Pictures");
    RecyclingTree tree;
    MediaTreeModel m(tree, {englishTexts(), std::string("TAVRO"), std::string()});
    m.BuildRoots();
    auto step = [&](TreeItem parent, const char* text) {
        TreeItem item = tree.find(parent, text);
        EXPECT_NE(item, kNoItem) << text;
        m.ExpandNode(item);
        return item;
    };
    TreeItem pictures = step(step(step(kNoItem, "Photo"), "Folders"), "Pictures");
    TreeItem y2019 = step(pictures, "2019");
    step(y2019, "raw");
    // Expanding Pictures again deletes raw, then 2019; the new 2019 takes the
    // handle raw had.
    m.ExpandNode(pictures);
    TreeItem again = tree.find(pictures, "2019");
    // The model must answer with the new 2019's own folder, not with the deleted raw record once
    // kept under that handle.
    EXPECT_EQ(m.FolderPathOf(again, kKindPhoto), media("Pictures/2019/"));
}

}  // namespace
}  // namespace velloran::browser
