// The media tree in the structure that players see: Movie, Music, Photo and,
// for two brands, OnlineMedia, with their virtual views. Built lazily: a
// container is filled from the published catalogue each time it is expanded,
// and gets an expand button (a placeholder child) only when a catalogue test
// says it has something to show. Runs on the UI thread.
#pragma once

#include "app/media_files_texts.h"
#include "browser/browse_kind.h"
#include "browser/registries.h"
#include "browser/tree_control.h"

#include <memory>
#include <optional>
#include <string>

namespace velloran::catalogue::db {
class SqliteDb;
}

namespace velloran::browser {

// What ContentTest looks for.
enum ContentCode : int {
    kHasVideoFolder = 1,
    kHasAudioFolder = 2,
    kHasImageFolder = 3,
    kHasArtists = 5,
    kHasAlbums = 6,
    kHasGenres = 7,
    kHasPlaylists = 8,
};

struct MediaTreeOptions {
    // The container names (and the list's texts); null: the application's.
    std::shared_ptr<const app::MediaFilesTexts> texts;
    // The brand as read from "consumer.ini"; unset: the application's.
    std::optional<std::string> brandName;
    // The published catalogue; "" means "./ares.dll".
    std::string catalogue;
};

class MediaTreeModel {
  public:
    explicit MediaTreeModel(TreeControl& tree, MediaTreeOptions options = {});

    // Appends the roots and their fixed children (OnlineMedia only for the
    // brands HALMERIX and CORVANTH, in any letter case).
    void BuildRoots();
    // The tree's item-expanding notification: selects the item, then expands
    // or collapses it. Always 0 (the tree proceeds).
    int OnItemExpanding(TreeItem item, bool expand);
    void ExpandNode(TreeItem item);
    void CollapseNode(TreeItem item);

    int RootKindOf(TreeItem item) const;
    // The folder behind a folder item ("" when not registered) and the
    // playlist behind a playlist item ("<N/A>" when not registered).
    std::string FolderPathOf(TreeItem item, int kind) const;
    std::string PlaylistPathOf(TreeItem item) const;
    // 0 for a root, 1 for its children, and so on.
    int depthOf(TreeItem item) const;

    // The catalogue tests and fills; each opens the catalogue on a connection
    // of its own unless it is handed one.
    bool ContentTest(const std::string& path, int code) const;
    bool AnySharedFolderHasContent(TreeItem item, int kind);
    bool SubdirHasContent(TreeItem item, const std::string& path, int kind);
    void LoadSharedFolders(catalogue::db::SqliteDb& db);
    void FillSubfolders(TreeItem item, const std::string& path, int kind);
    void FillGroups(catalogue::db::SqliteDb& db, TreeItem item, int code);
    void FillPlaylists(catalogue::db::SqliteDb& db, TreeItem item);

    TreeControl& tree() { return tree_; }
    const TreeControl& tree() const { return tree_; }
    const app::MediaFilesTexts& texts() const { return *texts_; }
    const std::string& name(app::Container c) const { return texts_->container(c); }
    const std::string& foldersName(int kind) const;
    const std::string& allItemsName(int kind) const;
    const std::string& catalogue() const { return catalogue_; }
    FolderRegistry& folders() { return folders_; }
    PlaylistRegistry& playlists() { return playlists_; }

  private:
    // One tree operation (an expansion, a collapse, a test called from
    // outside) reads the catalogue through one connection, opened on first
    // use and closed when the outermost operation ends: expanding a folder of
    // thousands of subfolders then costs queries, not thousands of opens, and
    // sees one state of the catalogue even if it is published meanwhile.
    class CatalogueScope {
      public:
        explicit CatalogueScope(const MediaTreeModel& model);
        ~CatalogueScope();

      private:
        const MediaTreeModel& model_;
    };
    // The operation's connection, or null when the catalogue cannot be opened.
    catalogue::db::SqliteDb* catalogueDb() const;
    void appendPlaceholder(TreeItem item);
    // Deletes the children of `item` and forgets the folders registered for
    // them, so that a new item never inherits a deleted one's folder.
    void clearChildren(TreeItem item);
    void expandRoot(TreeItem item);
    void expandContainer(TreeItem item);
    void expandFolders(catalogue::db::SqliteDb& db, TreeItem item, int kind);

    TreeControl& tree_;
    std::shared_ptr<const app::MediaFilesTexts> texts_;
    std::string brandName_;
    std::string catalogue_;
    FolderRegistry folders_;
    PlaylistRegistry playlists_;
    mutable int scopeDepth_ = 0;
    mutable std::unique_ptr<catalogue::db::SqliteDb> scopeDb_;
    mutable bool scopeOpened_ = false;
};

}  // namespace velloran::browser
