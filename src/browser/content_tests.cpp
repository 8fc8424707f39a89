// The catalogue tests that decide whether a container gets an expand button.
#include "browser/browser_queries.h"
#include "browser/media_tree.h"

#include "catalogue/db/folder_prefix.h"
#include "catalogue/db/sqlite_recordset.h"
#include "platform/dir.h"
#include "platform/text.h"

#include <cstdio>

namespace velloran::browser {

using catalogue::db::SqliteDb;
using catalogue::db::SqliteRecordset;

// Answers one yes/no question about the catalogue, chosen by `code`. The scope it opens nests
// inside any scope the caller already holds, so a run of tests shares one connection. A code it
// does not know answers no.
bool MediaTreeModel::ContentTest(const std::string& path, int code) const {
    CatalogueScope scope(*this);
    // A catalogue that cannot be opened makes every test answer no, so the tree shows no expand
    // button instead of failing.
    SqliteDb* connection = catalogueDb();
    if (!connection) {
        std::printf("Open DB failed!\n");
        return false;
    }
    SqliteDb& db = *connection;
    switch (code) {
        case kHasVideoFolder:
        case kHasAudioFolder:
        case kHasImageFolder: {
            // The folder itself and every folder below it.
            const auto range =
                catalogue::db::folderPrefixRange(platform::withTrailingSeparator(path));
            // The kind of media picks the query, and the bounds come from the separator-terminated
            // path, so "/music/" does not also cover a sibling such as "/music2/".
            const char* query = code == kHasVideoFolder   ? queries::kFolderHasVideo
                                : code == kHasAudioFolder ? queries::kFolderHasAudio
                                                          : queries::kFolderHasImage;
            // Any count above zero means at least one file of the kind lies in the folder or below
            // it.
            return catalogue::db::queryScalar(db, query, {range.lowParam(), range.highParam()}) > 0;
        }
        case kHasArtists:
        case kHasAlbums:
        case kHasGenres: {
            // Any row at all answers yes, playlists included.
            const char* query = code == kHasArtists  ? queries::kAnyArtist
                                : code == kHasAlbums ? queries::kAnyAlbum
                                                     : queries::kAnyGenre;
            // Only the first row is asked for, and `path` plays no part. A yielded row means there
            // is at least one value to list.
            SqliteRecordset rs;
            rs.init(db, query);
            return rs.next() == 1;
        }
        case kHasPlaylists:
            // Playlists are counted by two file-name patterns given as parameters. `path` is not
            // used here either, so callers pass an empty string.
            return catalogue::db::queryScalar(db, queries::kCountPlaylists,
                                              {queries::kM3uPattern, queries::kPlsPattern}) > 0;
        default:
            return false;
    }
}

// Reloads the shared folders from the catalogue, then tests them in order and stops at the first
// one holding media of `kind`. The TreeItem argument is not used.
bool MediaTreeModel::AnySharedFolderHasContent(TreeItem, int kind) {
    CatalogueScope scope(*this);
    SqliteDb* db = catalogueDb();
    if (!db) return false;
    LoadSharedFolders(*db);
    for (const SharedFolderEntry& folder : folders_.sharedFolders()) {
        if (ContentTest(folder.path, kind)) return true;
    }
    return false;
}

// Adds at most one placeholder under `item`: the first direct subfolder whose subtree has media of
// `kind` earns it. Returns whether it was added, so the tree gets an expand button without listing
// the subfolders.
bool MediaTreeModel::SubdirHasContent(TreeItem item, const std::string& path, int kind) {
    // A folder without a known path has nothing to look at (an empty path
    // would otherwise name the root of the file system).
    if (path.empty()) return false;
    CatalogueScope scope(*this);
    const std::string folder = platform::withTrailingSeparator(path);
    bool found = false;
    platform::forEachEntry(folder, [&](const platform::DirEntry& entry) {
        // Returning true from the callback keeps the walk going, so files are simply passed over.
        if (!entry.isDirectory) return true;
        if (!ContentTest(folder + entry.name + platform::kPathSeparator, kind)) return true;
        appendPlaceholder(item);
        found = true;
        // Returning false ends the walk at the first subfolder that has content.
        return false;
    });
    return found;
}

}  // namespace velloran::browser
