#include "catalogue/publish/publish.h"

#include "app/server_interface.h"
#include "catalogue/db/catalogue_files.h"
#include "platform/named_mutex.h"

namespace velloran::catalogue::publish {

int publishCatalogue(PublishObserver* observer) {
    if (observer) observer->publishStatus(kUpdatingDatabaseText);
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
    platform::ScopedNamedMutex guard(app::kCatalogueMutex);
    if (cancelFlag.load() != 0) {
        int result = copyCatalogueFile(db::kPublishedCatalogue, db::kWorkingCatalogue);
        cancelFlag.store(0);
        return result;
    }
    return copyCatalogueFile(db::kWorkingCatalogue, db::kPublishedCatalogue);
}

int takeBackPublishedCatalogue() {
    db::ensurePublishedCatalogue();
    return copyCatalogueFile(db::kPublishedCatalogue, db::kWorkingCatalogue);
}

}  // namespace velloran::catalogue::publish
