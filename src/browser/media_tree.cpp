/*
 * Keeps the media browser's tree: three kind roots with fixed containers, plus an online root for
 * two brands, filled lazily from the catalogue when expanded. Each expand or collapse opens a
 * CatalogueScope; nested scopes share one read-only connection, opened on first use and closed
 * when the outermost scope ends. A container with content gets one empty placeholder child so the
 * tree shows an expand button, and expanding replaces it with real children. Deleting items also
 * drops their entries from folders_. An item's kind and depth come from walking its parents to the
 * root and matching the root's text against container names.
 */
#include "browser/media_tree.h"

#include "app/configuration.h"
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/sqlite_db.h"

#include <cstdio>
#include <unordered_set>

namespace velloran::browser {

using app::Container;
using catalogue::db::SqliteDb;

// Null texts, a missing brand name or an empty catalogue name fall back to the application's
// values.
MediaTreeModel::MediaTreeModel(TreeControl& tree, MediaTreeOptions options)
    : tree_(tree),
      texts_(options.texts ? std::move(options.texts) : app::mediaFilesTexts()),
      brandName_(options.brandName ? *options.brandName : app::BrandName()),
      catalogue_(options.catalogue.empty() ? std::string(catalogue::db::kPublishedCatalogue)
                                           : std::move(options.catalogue)) {}

// A kind without a Folders container gets a function-static empty string, so the returned
// reference stays valid.
const std::string& MediaTreeModel::foldersName(int kind) const {
    static const std::string kNone;
    switch (kind) {
        case kKindMovie:
            return name(Container::MovieFolders);
        case kKindMusic:
            return name(Container::MusicFolders);
        case kKindPhoto:
            return name(Container::PhotoFolders);
        default:
            return kNone;
    }
}

const std::string& MediaTreeModel::allItemsName(int kind) const {
    static const std::string kNone;
    switch (kind) {
        case kKindMovie:
            return name(Container::MovieAllVideos);
        case kKindMusic:
            return name(Container::MusicAllTracks);
        case kKindPhoto:
            return name(Container::PhotoAllPhotos);
        default:
            return kNone;
    }
}

// The depth counts nested scopes, and the connection is kept until the outermost one ends.
MediaTreeModel::CatalogueScope::CatalogueScope(const MediaTreeModel& model) : model_(model) {
    ++model_.scopeDepth_;
}

MediaTreeModel::CatalogueScope::~CatalogueScope() {
    // Resetting scopeOpened_ here means the next scope tries again to open a catalogue that failed
    // to open before.
    if (--model_.scopeDepth_ == 0) {
        model_.scopeDb_.reset();
        model_.scopeOpened_ = false;
    }
}

SqliteDb* MediaTreeModel::catalogueDb() const {
    // Only the first call in a scope tries to open the catalogue. A failed open is remembered, and
    // each later call in that scope returns null.
    if (!scopeOpened_) {
        scopeOpened_ = true;
        scopeDb_ = std::make_unique<SqliteDb>();
        // The browser only reads: a missing catalogue is never created here.
        if (scopeDb_->openExisting(catalogue_) != 0) scopeDb_.reset();
    }
    return scopeDb_.get();
}

// The placeholder has empty text. It is there only so the tree shows an expand button.
void MediaTreeModel::appendPlaceholder(TreeItem item) {
    tree_.appendChild(item, std::string());
}

// Every descendant is gathered first with an explicit stack, so folder entries naming any of them
// are removed, for all three media kinds, before the items are deleted. Otherwise folders_ would
// keep handles to deleted items.
void MediaTreeModel::clearChildren(TreeItem item) {
    std::unordered_set<TreeItem> below;
    std::vector<TreeItem> pending = tree_.children(item);
    while (!pending.empty()) {
        TreeItem next = pending.back();
        pending.pop_back();
        below.insert(next);
        for (TreeItem child : tree_.children(next)) pending.push_back(child);
    }
    if (!below.empty()) {
        for (int kind = kKindMovie; kind <= kKindPhoto; ++kind) {
            folders_.removeIf(kind, [&](const FolderEntry& e) { return below.count(e.item) > 0; });
        }
    }
    tree_.deleteChildren(item);
}

// The first tree has no placeholders. expandRoot later rebuilds each root's containers in this
// same order, tested for content.
void MediaTreeModel::BuildRoots() {
    TreeItem movie = tree_.appendChild(kNoItem, name(Container::MovieRoot));
    tree_.appendChild(movie, name(Container::MovieAllVideos));
    tree_.appendChild(movie, name(Container::MovieFolders));

    TreeItem music = tree_.appendChild(kNoItem, name(Container::MusicRoot));
    for (Container c :
         {Container::MusicAllTracks, Container::MusicPlaylists, Container::MusicGenres,
          Container::MusicArtists, Container::MusicAlbums, Container::MusicFolders}) {
        tree_.appendChild(music, name(c));
    }

    TreeItem photo = tree_.appendChild(kNoItem, name(Container::PhotoRoot));
    tree_.appendChild(photo, name(Container::PhotoAllPhotos));
    tree_.appendChild(photo, name(Container::PhotoFolders));

    // The online root is added for two brands only.
    const app::Brand brand = app::brandFromName(brandName_);
    if (brand == app::Brand::Halmerix || brand == app::Brand::Corvanth) {
        tree_.appendChild(kNoItem, name(Container::OnlineMediaRoot));
    }
}

// The item is selected first. Then the expand or collapse runs inside one scope, so all its tests
// share one connection. The result is always 0.
int MediaTreeModel::OnItemExpanding(TreeItem item, bool expand) {
    CatalogueScope scope(*this);
    tree_.select(item);
    if (expand) {
        ExpandNode(item);
    } else {
        CollapseNode(item);
    }
    return 0;
}

// Climbs to the top item, and that item's text decides the kind. For example, a folder three
// levels under the music root gives kKindMusic; a root whose text matches no root name gives
// kKindNone.
int MediaTreeModel::RootKindOf(TreeItem item) const {
    if (item == kNoItem) return kKindNone;
    TreeItem root = item;
    for (TreeItem up = tree_.parent(root); up != kNoItem; up = tree_.parent(root)) root = up;
    const std::string text = tree_.text(root);
    if (text == name(Container::MovieRoot)) return kKindMovie;
    if (text == name(Container::MusicRoot)) return kKindMusic;
    if (text == name(Container::PhotoRoot)) return kKindPhoto;
    if (text == name(Container::OnlineMediaRoot)) return kKindOnline;
    return kKindNone;
}

// A root has depth 0, a container 1, and the items below it 2 or more.
int MediaTreeModel::depthOf(TreeItem item) const {
    int depth = 0;
    for (TreeItem up = tree_.parent(item); up != kNoItem; up = tree_.parent(up)) ++depth;
    return depth;
}

std::string MediaTreeModel::FolderPathOf(TreeItem item, int kind) const {
    return folders_.pathOf(item, kind);
}

std::string MediaTreeModel::PlaylistPathOf(TreeItem item) const {
    return playlists_.pathOf(item);
}

// Dispatches by depth: roots go to expandRoot, containers to expandContainer, and deeper items to
// their subfolders.
void MediaTreeModel::ExpandNode(TreeItem item) {
    if (item == kNoItem) return;
    CatalogueScope scope(*this);
    const TreeItem parent = tree_.parent(item);
    if (parent == kNoItem) {
        expandRoot(item);
        return;
    }
    if (tree_.parent(parent) == kNoItem) {
        expandContainer(item);
        return;
    }
    const int kind = RootKindOf(item);
    // Items under the playlist and group containers are leaves. Only items whose parent is a
    // Folders container or another folder go on.
    if (kind == kKindMusic) {
        // Group values and playlists are leaves; only folders are filled.
        const std::string parentText = tree_.text(parent);
        for (Container c :
             {Container::MusicAllTracks, Container::MusicPlaylists, Container::MusicGenres,
              Container::MusicArtists, Container::MusicAlbums}) {
            if (parentText == name(c)) return;
        }
    } else if (kind != kKindMovie && kind != kKindPhoto) {
        return;
    }
    // The children are cleared before refilling, so expanding again does not duplicate them.
    clearChildren(item);
    const std::string path = FolderPathOf(item, kind);
    // An item with no recorded path stays empty and shows no expand button.
    if (path.empty()) return;
    FillSubfolders(item, path, kind);
}

// Each root is rebuilt. An all-items container never gets a placeholder; Folders and the music
// groups get one only when the catalogue reports content. The online root is only emptied.
void MediaTreeModel::expandRoot(TreeItem item) {
    const std::string text = tree_.text(item);
    if (text == name(Container::MovieRoot)) {
        clearChildren(item);
        tree_.appendChild(item, name(Container::MovieAllVideos));
        TreeItem folders = tree_.appendChild(item, name(Container::MovieFolders));
        if (AnySharedFolderHasContent(folders, kKindMovie)) appendPlaceholder(folders);
    } else if (text == name(Container::MusicRoot)) {
        clearChildren(item);
        tree_.appendChild(item, name(Container::MusicAllTracks));
        const struct {
            Container container;
            int code;
        } tested[] = {{Container::MusicPlaylists, kHasPlaylists},
                      {Container::MusicGenres, kHasGenres},
                      {Container::MusicArtists, kHasArtists},
                      {Container::MusicAlbums, kHasAlbums}};
        for (const auto& t : tested) {
            TreeItem child = tree_.appendChild(item, name(t.container));
            // These codes ignore the path, so an empty one is passed.
            if (ContentTest(std::string(), t.code)) appendPlaceholder(child);
        }
        TreeItem folders = tree_.appendChild(item, name(Container::MusicFolders));
        if (AnySharedFolderHasContent(folders, kKindMusic)) appendPlaceholder(folders);
    } else if (text == name(Container::PhotoRoot)) {
        clearChildren(item);
        tree_.appendChild(item, name(Container::PhotoAllPhotos));
        TreeItem folders = tree_.appendChild(item, name(Container::PhotoFolders));
        if (AnySharedFolderHasContent(folders, kKindPhoto)) appendPlaceholder(folders);
    } else if (text == name(Container::OnlineMediaRoot)) {
        clearChildren(item);
    }
}

void MediaTreeModel::expandContainer(TreeItem item) {
    clearChildren(item);
    const int kind = RootKindOf(item);
    // The online kind and unknown kinds are only cleared.
    if (kind < kKindMovie || kind > kKindPhoto) return;
    SqliteDb* db = catalogueDb();
    if (!db) return;
    const std::string text = tree_.text(item);
    if (text == allItemsName(kind)) return;  // a leaf: its files are listed on selection
    if (text == foldersName(kind)) {
        expandFolders(*db, item, kind);
    } else if (kind == kKindMusic) {
        if (text == name(Container::MusicPlaylists)) {
            FillPlaylists(*db, item);
        } else if (text == name(Container::MusicGenres)) {
            FillGroups(*db, item, kHasGenres);
        } else if (text == name(Container::MusicArtists)) {
            FillGroups(*db, item, kHasArtists);
        } else if (text == name(Container::MusicAlbums)) {
            FillGroups(*db, item, kHasAlbums);
        }
    }
}

// Reloads the shared folders and forgets this kind's previous entries. Each shared folder with
// content becomes a child, gets a placeholder when one of its subfolders has content, and is
// recorded with its path, name, item and parent so FolderPathOf can find it.
void MediaTreeModel::expandFolders(SqliteDb& db, TreeItem item, int kind) {
    LoadSharedFolders(db);
    folders_.clear(kind);
    for (const SharedFolderEntry& folder : folders_.sharedFolders()) {
        if (!ContentTest(folder.path, kind)) continue;
        TreeItem child = tree_.appendChild(item, folder.name);
        SubdirHasContent(child, folder.path, kind);
        folders_.add(kind, {folder.path, folder.name, child, item});
    }
}

// A collapsed root keeps one placeholder. A collapsed Folders container is cleared and gets its
// placeholder back only when there is content; other containers keep their children.
void MediaTreeModel::CollapseNode(TreeItem item) {
    if (item == kNoItem) return;
    CatalogueScope scope(*this);
    const TreeItem parent = tree_.parent(item);
    if (parent == kNoItem) {
        clearChildren(item);
        appendPlaceholder(item);
        return;
    }
    const int kind = RootKindOf(item);
    if (tree_.parent(parent) == kNoItem) {
        if (kind >= kKindMovie && kind <= kKindPhoto && tree_.text(item) == foldersName(kind)) {
            clearChildren(item);
            if (AnySharedFolderHasContent(item, kind)) appendPlaceholder(item);
        }
        return;
    }
    // A deeper folder forgets the entries recorded below it, and its expand button is tested again
    // from the disk.
    folders_.removeBelow(item, kind);
    const std::string path = FolderPathOf(item, kind);
    SubdirHasContent(item, path, kind);
}

}  // namespace velloran::browser
