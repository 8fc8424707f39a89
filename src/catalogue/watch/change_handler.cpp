/*
 * Applies a single change record of a watched folder directly to the working catalogue, then
 * publishes it. applyChange first drops content changes and file types the scan type list leaves
 * out. It then sends a file that appeared or was renamed to fileAppeared, a file that went away to
 * fileVanished, a folder that appeared to catalogueAppearedFolder, and a folder that went away to
 * removeVanishedFolder. Only a Published outcome leads to publishing, the server notice and the
 * observer call.
 */
#include "catalogue/watch/change_handler.h"

#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/queries.h"
#include "catalogue/db/statements.h"
#include "catalogue/publish/publish.h"
#include "catalogue/scan/catalogue_rule.h"
#include "catalogue/scan/classification.h"
#include "catalogue/scan/jpg_playlist.h"
#include "catalogue/scan/scanner.h"
#include "platform/dir.h"
#include "platform/text.h"

#include <atomic>
#include <cstdio>
#include <thread>

namespace velloran::catalogue::watch {

namespace {

using platform::ChangeRecord;

// Folder (up to and including the last separator) and name of a path.
struct Split {
    std::string folder;
    std::string name;
};

// The name is the text after the last separator. A path that ends with a separator therefore gives
// the whole path as folder and an empty name, which catalogueAppearedFolder reads as the folder
// itself. Example: "/m/a/x.jpg" gives "/m/a/" and "x.jpg".
Split splitPath(const std::string& path) {
    size_t slash = path.rfind(platform::kPathSeparator);
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

bool extensionIs(std::string_view extension, std::initializer_list<std::string_view> list) {
    for (auto e : list)
        if (extension == e) return true;
    return false;
}

// The scanner gets a flag that no code here ever sets, so walks started from this file run to the
// end.
scan::ScanEnvironment scanEnvironment(const WatchEnvironment& env,
                                      const std::atomic<int>& neverCancelled) {
    scan::ScanEnvironment s;
    s.sharedFolders = env.sharedFolders;
    s.serverWorkFolder = env.serverWorkFolder;
    s.typeList = env.typeList;
    s.cancel = &neverCancelled;
    return s;
}

// A null snapshot, from either source, makes applyChange ignore every file record.
app::ScanTypeSnapshot typeSnapshot(const WatchEnvironment& env) {
    return env.typeList ? env.typeList() : app::ScanTypeList();
}

// A file that appeared (or got a new name): catalogued unless the published
// file lists it already.
ChangeOutcome fileAppeared(const std::string& path, const std::string& sharedRoot, bool newName,
                           const WatchEnvironment& env) {
    Split s = splitPath(path);
    std::string_view extension = scan::fileExtension(s.name);
    // For a new name, only ".sls" and ".thumb" are skipped. For a file that was added, ".resize"
    // is skipped too, and only in that case is the folder's picture list deleted.
    bool skipped = newName ? extensionIs(extension, {".sls", ".thumb"})
                           : extensionIs(extension, {".sls", ".thumb", ".resize"});
    if (skipped) return ChangeOutcome::Published;
    if (!newName) scan::deleteJpgPlaylist(s.folder);
    // The published file is checked before anything is opened. A file it already lists never opens
    // the working copy, and it still counts as Published.
    if (db::publishedHasFile(path)) return ChangeOutcome::Published;

    db::SqliteDb db;
    if (db::openWorkingCatalogue(db) != 0) {
        std::printf("Open DB failed!\n");
        return ChangeOutcome::OpenFailed;
    }
    std::atomic<int> neverCancelled{0};
    scan::Scanner scanner(db, scanEnvironment(env, neverCancelled));
    platform::DirEntry entry;
    entry.name = s.name;
    scanner.classifyFile(s.folder, sharedRoot, entry, 0);
    return ChangeOutcome::Published;
}

// A file that disappeared (or lost its old name): its rows go, and its
// folder is read afresh.
ChangeOutcome fileVanished(const std::string& path, const std::string& sharedRoot, bool oldName,
                           const WatchEnvironment& env) {
    Split s = splitPath(path);
    if (!oldName) {
        if (extensionIs(scan::fileExtension(s.name), {".sls", ".thumb", ".resize"}))
            return ChangeOutcome::Published;
        scan::deleteJpgPlaylist(s.folder);
    }
    // Every media row of the folder is deleted, not only the file's own. The folder is then read
    // again in full by passing it with its trailing separator, and a failed open there turns into
    // OpenFailed.
    db::deleteOneFile(path);
    db::deleteMediaUnderFolder(s.folder);
    if (!catalogueAppearedFolder(s.folder, sharedRoot, env)) return ChangeOutcome::OpenFailed;
    return ChangeOutcome::Published;
}

}  // namespace

bool catalogueAppearedFolder(const std::string& path, const std::string& sharedRoot,
                             const WatchEnvironment& env) {
    Split s = splitPath(path);
    // A folder the published catalogue already lists counts as done without opening the working
    // copy.
    if (db::publishedHasSubfolder(s.folder, s.name)) return true;

    db::SqliteDb db;
    if (db::openWorkingCatalogue(db) != 0) {
        std::printf("Open DB failed!\n");
        return false;
    }
    // Example: "/m/new" splits into "/m/" and "new" and is walked as "/m/new/". "/m/new/" keeps
    // its folder and gets no new subfolder row.
    std::string folder = s.name.empty() ? s.folder : s.folder + s.name + "/";
    std::string root = platform::withTrailingSeparator(sharedRoot);
    std::atomic<int> neverCancelled{0};
    scan::Scanner scanner(db, scanEnvironment(env, neverCancelled));
    scanner.beginBatch();
    // A newly named folder gets its own subfolder row and zeroed content marks before its entries
    // are walked.
    if (!s.name.empty()) {
        db::insertSubfolder(db, s.folder, s.name, root);
        db::markFolderContent(db, root, folder, 0, 0, 0);
    }
    // Every entry of the listing: files are classified, folders recorded and
    // walked (the first entry of the listing shows its progress).
    // Every entry of the listing, under the walk's own rule.
    platform::forEachEntry(folder, [&](const platform::DirEntry& entry) {
        scanner.catalogueEntry(folder, root, entry.name);
        return true;
    });
    scanner.endBatch();
    return true;
}

void removeVanishedFolder(const std::string& path) {
    Split s = splitPath(path);
    std::string below = platform::withTrailingSeparator(path);
    db::deleteOneSubfolder(s.folder, s.name);
    db::deleteSubfoldersUnder(db::Table::Subfolder, below);
    db::deleteFolderFlagsUnder(below);
    db::deleteMediaUnderFolder(below);
}

ChangeOutcome applyChange(const std::string& watchedFolder, const ChangeRecord& record,
                          const WatchEnvironment& env) {
    if (record.action == platform::kChangeModified) return ChangeOutcome::Ignored;
    std::string root = platform::withTrailingSeparator(watchedFolder);
    std::string path = root + record.name;

    if (!record.isDirectory) {
        // The type filter takes the extension from the last '.' of the whole
        // path, as the scanner's filter does for a name.
        auto types = typeSnapshot(env);
        if (!types || scan::fileTypeLeftOut(*types, splitPath(path).name) != scan::LeftOut::No)
            return ChangeOutcome::Ignored;
    }

    ChangeOutcome outcome = ChangeOutcome::Published;
    switch (record.action) {
        case platform::kChangeAdded:
            if (record.isDirectory) {
                // The thread sleeps for newFolderDelay (100 ms by default) before listing, so that
                // entries written just after the folder appeared can be part of this walk.
                std::this_thread::sleep_for(env.newFolderDelay);
                if (!catalogueAppearedFolder(path, root, env)) outcome = ChangeOutcome::OpenFailed;
            } else {
                outcome = fileAppeared(path, root, false, env);
            }
            break;
        case platform::kChangeNewName:
            if (record.isDirectory) {
                if (!catalogueAppearedFolder(path, root, env)) outcome = ChangeOutcome::OpenFailed;
            } else {
                outcome = fileAppeared(path, root, true, env);
            }
            break;
        case platform::kChangeRemoved:
        case platform::kChangeOldName:
            // A removed folder always ends as Published. For a file that lost its old name,
            // fileVanished skips the extension filter and the picture-list removal.
            if (record.isDirectory)
                removeVanishedFolder(path);
            else
                outcome = fileVanished(path, root, record.action == platform::kChangeOldName, env);
            break;
        default:
            return ChangeOutcome::Ignored;
    }
    if (outcome != ChangeOutcome::Published) return outcome;

    // Each applied record is published on its own and tells the server to reload; whether the
    // server was notified goes to the observer with the change.
    publish::publishCatalogue();
    bool notified = publish::notifyServer();
    if (env.observer)
        env.observer->changeApplied({record.action, path, record.isDirectory}, notified);
    return ChangeOutcome::Published;
}

}  // namespace velloran::catalogue::watch
