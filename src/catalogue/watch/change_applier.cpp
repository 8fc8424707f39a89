#include "catalogue/watch/change_applier.h"

#include "app/folders.h"
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/folder_prefix.h"
#include "catalogue/db/statements.h"
#include "catalogue/scan/catalogue_rule.h"
#include "catalogue/scan/classification.h"
#include "catalogue/scan/jpg_playlist.h"
#include "catalogue/scan/scanner.h"
#include "catalogue/scan/shared_folder_list.h"
#include "platform/dir.h"
#include "platform/text.h"

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <set>

namespace velloran::catalogue::watch {

namespace {

// Folder (up to and including the last separator) and name of a path; a
// folder's trailing separator is not part of its name.
struct Split {
    std::string folder;
    std::string name;
};

Split splitPath(std::string path) {
    if (path.size() > 1 && path.back() == platform::kPathSeparator) path.pop_back();
    size_t slash = path.rfind(platform::kPathSeparator);
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string withoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == platform::kPathSeparator) path.pop_back();
    return path;
}

class Applier {
  public:
    Applier(db::SqliteDb& db, const std::vector<std::string>& watched, const WatchEnvironment& env,
            const std::atomic<int>& stop)
        : db_(db), scanner_(db, scanEnvironment(env, stop)) {
        if (env.sharedFolders) shared_ = env.sharedFolders->items();
        roots_ = shared_;
        for (const auto& w : watched) roots_.push_back(platform::withTrailingSeparator(w));
        workFolder_ = withoutTrailingSeparator(env.serverWorkFolder.empty() ? app::DumpFolder()
                                                                            : env.serverWorkFolder);
    }

    // False when the path lies in no shared folder (nothing to do).
    bool apply(const ChangedPath& change) {
        std::string root = rootOf(change.path);
        if (root.empty()) return false;
        if (change.isDirectory)
            folderAgain(change.path, root);
        else
            fileAgain(change.path, root);
        return true;
    }

    // The steps that follow the paths: the media kinds of folders that lost
    // files, the picture lists of folders whose pictures changed.
    void finish() {
        for (const auto& folder : recount_) {
            std::string root = rootOf(folder);
            if (!root.empty()) db::recountFolderContent(db_, root, folder);
        }
        for (const auto& folder : pictureFolders_) {
            std::string root = rootOf(folder);
            if (!root.empty() && reaches(folder, root)) scanner_.rewritePictureList(folder, root);
        }
        // Where pictures only went away the list goes too, rather than a
        // new one being written into a folder that may be on its way out
        // (which would keep `rm -rf` from removing it).
        for (const auto& folder : picturesGone_)
            if (!pictureFolders_.count(folder)) scan::deleteJpgPlaylist(folder);
    }

  private:
    static scan::ScanEnvironment scanEnvironment(const WatchEnvironment& env,
                                                 const std::atomic<int>& stop) {
        scan::ScanEnvironment s;
        s.sharedFolders = env.sharedFolders;
        s.serverWorkFolder = env.serverWorkFolder;
        s.typeList = env.typeList;
        s.cancel = &stop;  // a stop ends a folder's walk between two entries
        return s;
    }

    // The shared folder a path belongs to: the deepest that holds it.
    std::string rootOf(const std::string& path) const {
        std::string best;
        for (const auto& r : roots_)
            if (r.size() > best.size() && db::hasFolderPrefix(path, r)) best = r;
        return best;
    }

    // Whether the walk of `root` reaches `folder` (both with trailing
    // separators): every folder on the way is there and passes the rule.
    bool reaches(const std::string& folder, const std::string& root) {
        if (folder == root) return platform::isDirectory(root);
        auto known = reached_.find(folder);
        if (known != reached_.end()) return known->second;
        Split s = splitPath(folder);
        bool ok = false;
        platform::DirEntry entry;
        if (db::hasFolderPrefix(s.folder, root) && reaches(s.folder, root) &&
            platform::entryAt(s.folder, s.name, entry) && entry.isDirectory &&
            scan::entryLeftOut({s.folder, root}, entry) == scan::LeftOut::No &&
            s.folder + s.name != workFolder_)
            ok = true;
        reached_[folder] = ok;
        return ok;
    }

    // A folder with everything below it: its rows go, and it is walked again
    // as a refresh would walk it.
    void folderAgain(const std::string& folder, const std::string& root) {
        reached_.clear();  // folders on the way may have come or gone
        if (folder == root) {
            db::deleteMediaUnderFolder(db_, folder);
            db::deleteSubfoldersUnder(db_, db::Table::Subfolder, folder);
            if (reaches(folder, root)) scanner_.scanFolder(folder, root, 0);
        } else {
            Split s = splitPath(folder);
            db::deleteOneSubfolder(db_, s.folder, s.name);
            db::deleteSubfoldersUnder(db_, db::Table::Subfolder, folder);
            db::deleteMediaUnderFolder(db_, folder);
            if (reaches(s.folder, root)) scanner_.catalogueEntry(s.folder, root, s.name);
        }
        // A shared folder inside it lost its rows with it: it is walked as
        // the shared folder of its own that it is.
        for (const auto& inner : shared_)
            if (inner != folder && db::hasFolderPrefix(inner, folder) &&
                platform::isDirectory(inner))
                scanner_.scanFolder(inner, inner, 0);
    }

    // One file: its rows go (and those below it, had it been a link to a
    // folder), and it is catalogued again as it is now.
    void fileAgain(const std::string& path, const std::string& root) {
        Split s = splitPath(path);
        std::string below = path + platform::kPathSeparator;
        int before = sqlite3_total_changes(db_.handle());
        db::deleteOneFile(db_, path);
        db::deleteOneSubfolder(db_, s.folder, s.name);
        db::deleteSubfoldersUnder(db_, db::Table::Subfolder, below);
        db::deleteMediaUnderFolder(db_, below);
        if (sqlite3_total_changes(db_.handle()) != before) recount_.insert(s.folder);
        if (reaches(s.folder, root)) scanner_.catalogueEntry(s.folder, root, s.name);
        if (scan::isPicturePlaylistExtension(scan::fileExtension(s.name)))
            (platform::fileExists(path) ? pictureFolders_ : picturesGone_).insert(s.folder);
    }

    db::SqliteDb& db_;
    scan::Scanner scanner_;
    std::vector<std::string> shared_;
    std::vector<std::string> roots_;
    std::string workFolder_;
    std::map<std::string, bool> reached_;
    std::set<std::string> recount_;
    std::set<std::string> pictureFolders_;  // pictures came: the list is written afresh
    std::set<std::string> picturesGone_;    // pictures went
};

}  // namespace

ApplyResult applyChanges(const ChangeSet& changes, const std::vector<std::string>& watched,
                         const WatchEnvironment& env, const std::atomic<int>& stop) {
    ApplyResult result;
    db::SqliteDb db;
    if (db::openWorkingCatalogue(db) != 0) {
        std::printf("Open DB failed!\n");
        result.opened = false;
        result.left = changes;
        return result;
    }
    std::vector<ChangedPath> work = changes.work();
    {
        db::SqliteTransaction transaction(db);
        int before = sqlite3_total_changes(db.handle());
        Applier applier(db, watched, env, stop);
        size_t i = 0;
        for (; i < work.size() && stop.load() == 0; ++i) {
            if (!applier.apply(work[i])) continue;
            result.applied++;
            result.done.push_back(work[i]);
        }
        // A stop may have cut the last walk short: that path is read again
        // at the next start with everything not reached.
        if (stop.load() != 0 && i > 0) --i;
        for (; i < work.size(); ++i) {
            if (work[i].isDirectory)
                result.left.addFolder(work[i].path);
            else
                result.left.addFile(work[i].path);
        }
        applier.finish();
        result.changed = sqlite3_total_changes(db.handle()) != before;
        transaction.commit();
    }
    db.close();
    return result;
}

}  // namespace velloran::catalogue::watch
