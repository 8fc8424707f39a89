/*
 * Works out which folders a refresh must walk again, and deletes a shared folder's rows from the
 * working copy. Folders are compared as strings ending in a separator, so prefix tests match whole
 * folder names. hasListedAncestor and listedUnder tell whether other listed shared folders lie
 * above or below the one being deleted. removeFolderRows chooses which rows to delete from that.
 */
#include "catalogue/scan/folder_rows.h"

#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/folder_prefix.h"
#include "catalogue/db/statements.h"
#include "platform/text.h"

#include <algorithm>

namespace velloran::catalogue::scan {

bool hasListedAncestor(const std::string& folder, const std::vector<std::string>& listed) {
    // A folder of one character, such as the root separator alone, has no ancestor to cut back to.
    if (folder.size() < 2) return false;
    // Every separator before the trailing one ends an ancestor.
    for (size_t i = folder.rfind(platform::kPathSeparator, folder.size() - 2);
         i != std::string::npos;
         i = i == 0 ? std::string::npos : folder.rfind(platform::kPathSeparator, i - 1)) {
        // For "/a/b/c/" the candidates are "/a/b/", "/a/" and "/", each keeping its trailing
        // separator to match the listed form.
        std::string ancestor = folder.substr(0, i + 1);
        if (std::find(listed.begin(), listed.end(), ancestor) != listed.end()) return true;
    }
    return false;
}

int listedUnder(const std::string& folder, const std::vector<std::string>& listed) {
    return static_cast<int>(std::count_if(listed.begin(), listed.end(), [&](const std::string& s) {
        // Counts the folder itself when it is listed, so a result above 1 means another listed
        // folder lies below it.
        return db::hasFolderPrefix(s, folder);
    }));
}

std::vector<std::string> foldersToRewalk(const std::vector<std::string>& selectedIn,
                                         const std::vector<std::string>& listed) {
    std::vector<std::string> selected;
    // Selected paths gain a separator so they equal their listed form and prefix-match only whole
    // folder names.
    for (const auto& s : selectedIn) selected.push_back(platform::withTrailingSeparator(s));
    std::vector<std::string> out;
    for (const auto& item : listed) {
        bool take = std::any_of(selected.begin(), selected.end(),
                                [&](const std::string& s) { return db::hasFolderPrefix(item, s); });
        // A listed item is taken once even when several selected folders contain it, and list
        // order is kept.
        if (take && std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
    }
    for (const auto& s : selected) {
        if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    }
    return out;
}

void removeFolderRows(db::SqliteDb& working, const std::string& folder, RemoveMode mode,
                      const std::vector<std::string>& listed) {
    auto contents = [&] {
        db::deleteMediaUnderFolder(working, folder);
        db::deleteSubfoldersUnder(working, db::Table::Subfolder, folder);
        db::deleteSubfoldersUnder(working, db::Table::ErrorInfo, folder);
    };
    // A refresh clears everything below the folder and its sharedfolder row at once, because the
    // walk that follows writes them again.
    if (mode == RemoveMode::Refresh) {
        contents();
        db::deleteSharedFolder(working, folder);
        return;
    }
    if (hasListedAncestor(folder, listed)) {
        // Only this root's folder flags go; the ancestor's rows still cover the same files.
        db::deleteBySharedRoot(working, db::Table::SubfolderIsEmpty, folder);
    } else if (listedUnder(folder, listed) > 1) {
        // Deleting by shared root leaves the rows that contained listed folders own under their
        // own roots.
        for (db::Table t :
             {db::Table::Audio, db::Table::Video, db::Table::Image, db::Table::SubfolderIsEmpty,
              db::Table::Subfolder, db::Table::ErrorInfo}) {
            db::deleteBySharedRoot(working, t, folder);
        }
        db::deleteSharedFolder(working, folder);
    } else {
        contents();
    }
    // In delete mode the sharedfolder row also leaves the published file, by its path rather than
    // through the working connection.
    db::deleteSharedFolder(std::string(db::kPublishedCatalogue), folder);
    db::deleteSharedFolder(working, folder);
}

}  // namespace velloran::catalogue::scan
