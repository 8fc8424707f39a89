#include "catalogue/publish/publish.h"

#include "app/server_interface.h"
#include "catalogue/db/catalogue_files.h"
#include "platform/dir.h"
#include "platform/named_mutex.h"
#include "platform/text.h"

#include <vector>

namespace velloran::catalogue::publish {

int publishCatalogue(PublishObserver* observer) {
    if (observer) observer->publishStatus(kUpdatingDatabaseText);
    compactWhenMostlyFree(db::kWorkingCatalogue);
    // Opened by name each time and waited for without a time-out; when no
    // handle exists (start-up did not create it) the copy runs unguarded.
    platform::ScopedNamedMutex guard(app::kCatalogueMutex);
    return copyCatalogueFile(db::kWorkingCatalogue, db::kPublishedCatalogue);
}

int publishCatalogue(std::atomic<int>& cancelFlag, PublishObserver* observer) {
    if (observer) observer->publishStatus(kUpdatingDatabaseText);
    // Undoing needs a published file to copy back; create it before taking
    // the mutex (creating it takes the mutex too).
    db::ensurePublishedCatalogue();
    // Compacting changes no row, so it runs before the mutex is taken.
    if (cancelFlag.load() == 0) compactWhenMostlyFree(db::kWorkingCatalogue);
    platform::ScopedNamedMutex guard(app::kCatalogueMutex);
    if (cancelFlag.load() != 0) {
        int result = copyCatalogueFile(db::kPublishedCatalogue, db::kWorkingCatalogue);
        cancelFlag.store(0);
        return result;
    }
    return copyCatalogueFile(db::kWorkingCatalogue, db::kPublishedCatalogue);
}

namespace {

// A publish killed half-way leaves its temporary file beside the target
// ("<target>.tmp-XXXXXX"); the target itself is whole. At page start nothing
// else publishes, so the leftovers of earlier runs can go.
void removeLeftoverCopies() {
    const std::string prefixes[] = {
        std::string(db::kPublishedCatalogue).substr(2) + ".tmp-",
        std::string(db::kWorkingCatalogue).substr(2) + ".tmp-",
    };
    std::vector<std::string> leftovers;
    platform::forEachEntry(".", [&](const platform::DirEntry& e) {
        for (const std::string& prefix : prefixes) {
            if (!e.isDirectory && e.name.starts_with(prefix)) leftovers.push_back(e.name);
        }
        return true;
    });
    for (const std::string& name : leftovers) platform::removeFile(platform::joinPath(".", name));
}

}  // namespace

int takeBackPublishedCatalogue() {
    removeLeftoverCopies();
    db::ensurePublishedCatalogue();
    return copyCatalogueFile(db::kPublishedCatalogue, db::kWorkingCatalogue);
}

}  // namespace velloran::catalogue::publish
