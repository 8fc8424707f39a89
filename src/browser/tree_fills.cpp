// The fills of the media tree's containers from the published catalogue.
#include "browser/browser_queries.h"
#include "browser/media_tree.h"

#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/sqlite_recordset.h"
#include "platform/text.h"

namespace velloran::browser {

using catalogue::db::SqliteDb;
using catalogue::db::SqliteRecordset;

namespace {
// Display names, folder names and group values are read into buffers of
// these sizes (longer values are cut on a character boundary).
constexpr size_t kSharedFolderNameBuffer = 256;
constexpr size_t kSubfolderNameBuffer = 512;
constexpr size_t kGroupValueBuffer = 100;
constexpr size_t kPlaylistPathBuffer = 768;
}  // namespace

void MediaTreeModel::LoadSharedFolders(SqliteDb& db) {
    auto& shared = folders_.sharedFolders();
    // Replaces the whole shared-folder list with the query's rows: column 1 gives the path and
    // column 0 the display name.
    shared.clear();
    SqliteRecordset rs;
    rs.init(db, queries::kSharedFolders);
    while (rs.next()) {
        // The path is kept whole: a cut path would name another folder.
        shared.push_back({rs.getText(1), rs.getText(0, kSharedFolderNameBuffer)});
    }
}

void MediaTreeModel::FillSubfolders(TreeItem item, const std::string& path, int kind) {
    CatalogueScope scope(*this);
    SqliteDb* db = catalogueDb();
    // When catalogueDb() gives no database, the item gets no children.
    if (!db) return;
    SqliteRecordset rs;
    rs.init(*db, queries::kSubfolders, {path});
    std::vector<std::string> names;
    while (rs.next()) names.push_back(rs.getText(0, kSubfolderNameBuffer));
    // All names are collected and the recordset is freed before any per-child work begins.
    rs.free();
    for (const std::string& folderName : names) {
        std::string child = path + folderName;
        // Each child path ends in exactly one separator: "/music/" plus "rock" gives
        // "/music/rock/", and a name that already ends in a separator is left as it is.
        if (child.empty() || child.back() != platform::kPathSeparator) {
            child += platform::kPathSeparator;
        }
        // A folder that fails ContentTest for this kind gets neither a tree item nor a registry
        // entry.
        if (!ContentTest(child, kind)) continue;
        TreeItem added = tree_.appendChild(item, folderName);
        // The entry records both the new item and its parent, which is the link that
        // FolderRegistry::removeBelow follows.
        folders_.add(kind, {child, folderName, added, item});
        SubdirHasContent(added, child, kind);
    }
}

void MediaTreeModel::FillGroups(SqliteDb& db, TreeItem item, int code) {
    // Only the genre, artist and album codes have a query; any other code adds nothing.
    const char* query = code == kHasGenres    ? queries::kGenres
                        : code == kHasArtists ? queries::kArtists
                        : code == kHasAlbums  ? queries::kAlbums
                                              : nullptr;
    if (!query) return;
    SqliteRecordset rs;
    rs.init(db, query);
    while (rs.next()) {
        // Group values become plain children that no registry records, so no pathOf lookup knows
        // them.
        tree_.appendChild(item, platform::toValidUtf8(rs.getText(0, kGroupValueBuffer)));
    }
}

void MediaTreeModel::FillPlaylists(SqliteDb& db, TreeItem item) {
    // The playlist registry is emptied and refilled with this query's rows, pairing each new item
    // with its full path.
    playlists_.clear();
    SqliteRecordset rs;
    rs.init(db, queries::kPlaylists, {queries::kM3uPattern, queries::kPlsPattern});
    while (rs.next()) {
        // Unlike shared-folder paths, playlist paths are cut to kPlaylistPathBuffer.
        const std::string path = rs.getText(0, kPlaylistPathBuffer);
        // The item shows the text after the last separator, or the whole path when it has none.
        const size_t slash = path.rfind(platform::kPathSeparator);
        TreeItem added =
            tree_.appendChild(item, slash == std::string::npos ? path : path.substr(slash + 1));
        playlists_.add(added, path);
    }
}

}  // namespace velloran::browser
