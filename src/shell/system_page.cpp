/*
 * Keeps the page's own row copies beside the shared ServerReportLists and updates both on each
 * report. The optional view is told the affected index only after the copy has changed. activate
 * rebuilds both copies from the lists and reloads the accepted name, while the report handlers
 * append, update or remove single rows. apply validates a new name, asks any running server window
 * to close, writes the name file and starts a server again. The Update button's state follows
 * CatalogueIdle: activate turns it off at 0 and refreshTick turns it on at 1.
 */
#include "shell/system_page.h"

#include <algorithm>

#include "app/brand.h"
#include "app/configuration.h"
#include "app/process_flags.h"
#include "app/server_interface.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/window_bus.h"
#include "shell/live_update.h"
#include "shell/server_name.h"

namespace velloran::shell {

namespace {

// Both texts pass through toValidUtf8, so the row built for an entry in serverGone compares equal
// to the row serverAnnounce or activate built for the same entry.
ServerRow serverRow(const ServerListEntry& entry) {
    return {platform::toValidUtf8(entry.name), platform::toValidUtf8(entry.address)};
}

std::string pageDefaultName() {
    const app::BrandTraits* traits = app::currentBrandTraits();
    // Without current brand traits the default name is empty.
    return traits ? traits->systemPageDefaultName : "";
}

}  // namespace

SystemPage::SystemPage(ServerReportLists& lists, ServerStarter startServer, std::string defaultName,
                       std::string nameFile)
    : lists_(lists),
      startServer_(std::move(startServer)),
      defaultName_(defaultName.empty() ? pageDefaultName() : std::move(defaultName)),
      nameFile_(nameFile.empty() ? app::kServerNameFile : std::move(nameFile)) {}

SystemPage::~SystemPage() = default;

void SystemPage::setUpdateEnabled(bool enabled) {
    // An unchanged state leaves the view untouched.
    if (updateEnabled_ == enabled) return;
    updateEnabled_ = enabled;
    if (view_) view_->updateEnabledChanged(enabled);
}

void SystemPage::activate() {
    // Only turns Update off; turning it back on waits for refreshTick to see CatalogueIdle at 1.
    if (app::CatalogueIdle == 0) setUpdateEnabled(false);
    acceptedName_ = readOrCreateServerNameFile(nameFile_, defaultName_);
    if (view_) view_->nameChanged(acceptedName_);

    serverRows_.clear();
    for (const auto& entry : lists_.servers.entries()) serverRows_.push_back(serverRow(entry));
    clientRows_.clear();
    for (const auto& record : lists_.clients.entries())
        clientRows_.push_back(clientRowTexts(record));
    if (view_) {
        view_->serverRowsReset();
        view_->clientRowsReset();
    }
}

void SystemPage::serverAnnounce(uint64_t code, const ServerListEntry& entry) {
    if (code != app::kCopyDataServerFound) return;
    lists_.servers.add(entry);
    serverRows_.push_back(serverRow(entry));
    if (view_) view_->serverRowAppended(serverRows_.size() - 1);
}

void SystemPage::serverGone(uint64_t code, const ServerListEntry& entry) {
    if (code != app::kCopyDataServerGone) return;
    lists_.servers.remove(entry);
    ServerRow row = serverRow(entry);
    // Only the first equal row is removed. If no row matches, the list removal has still happened,
    // but the view is not told.
    auto it = std::find(serverRows_.begin(), serverRows_.end(), row);
    if (it == serverRows_.end()) return;
    size_t index = size_t(it - serverRows_.begin());
    serverRows_.erase(it);
    if (view_) view_->serverRowRemoved(index);
}

void SystemPage::clientStatus(const ClientStatusRecord& record) {
    // apply returns the record kept in the list, or null when the list dropped it. Null turns this
    // call into the removal of every row with the same address and file.
    const ClientStatusRecord* kept = lists_.clients.apply(record);
    ClientRowTexts texts = clientRowTexts(kept ? *kept : record);
    auto matches = [&](const ClientRowTexts& row) {
        return row.address == texts.address && row.file == texts.file;
    };
    if (kept) {
        auto it = std::find_if(clientRows_.begin(), clientRows_.end(), matches);
        if (it != clientRows_.end()) {
            it->progress = texts.progress;
            it->status = texts.status;
            if (view_) view_->clientRowUpdated(size_t(it - clientRows_.begin()));
        } else {
            clientRows_.push_back(texts);
            if (view_) view_->clientRowAppended(clientRows_.size() - 1);
        }
        return;
    }
    // Walks backwards so that an erase does not shift the indexes still to be visited, and each
    // removal reports the index that is valid at that moment.
    for (size_t i = clientRows_.size(); i-- > 0;) {
        if (!matches(clientRows_[i])) continue;
        clientRows_.erase(clientRows_.begin() + std::ptrdiff_t(i));
        if (view_) view_->clientRowRemoved(i);
    }
}

bool SystemPage::apply(const std::string& editedName) {
    if (!isValidServerName(editedName)) {
        if (view_) {
            view_->invalidName(app::languageText("MessageWords", "Invalid_Message_Words"));
            view_->nameChanged(acceptedName_);
        }
        return false;
    }
    // The close is requested before the new name is written and the starter runs.
    if (auto server = platform::findWindow({}, app::kServerWindowTitle))
        platform::postMessage(*server, platform::WM_CLOSE, 0, 0);
    acceptedName_ = editedName;
    writeServerNameFile(nameFile_, acceptedName_);
    // The starter's result is ignored: once the name is written, apply returns true even if no
    // server started.
    if (startServer_) startServer_();
    if (view_) view_->nameChanged(acceptedName_);
    return true;
}

void SystemPage::refreshTick() {
    if (app::CatalogueIdle == 1) setUpdateEnabled(true);
}

void SystemPage::update(LiveUpdate& liveUpdate) {
    if (updater_) updater_->running();  // reap an earlier run that ended
    // An update call that yields no new updater keeps the previous one.
    if (auto updater = liveUpdate.update()) updater_ = std::move(updater);
}

}  // namespace velloran::shell
