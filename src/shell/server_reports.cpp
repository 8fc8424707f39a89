/*
 * Dispatches WM_COPYDATA reports by code. The found and gone codes decode a ServerListEntry; the
 * client-status code decodes a ClientStatusRecord. Each decoded report goes to the System page
 * when one is set, otherwise straight into the shared lists, and then to the observer. Unknown
 * codes and short payloads reach only refused().
 */
#include "shell/server_reports.h"

#include "app/server_interface.h"
#include "shell/system_page.h"

namespace velloran::shell {

ServerReportReceiver::ServerReportReceiver(ServerReportLists& lists, ServerReportObserver* observer)
    : lists_(lists), observer_(observer) {}

int64_t ServerReportReceiver::onCopyData(uint64_t code, const uint8_t* data, size_t size) {
    // Found and gone share one record layout and one decode.
    if (code == app::kCopyDataServerFound || code == app::kCopyDataServerGone) {
        auto entry = readServerListEntry(data, size);
        // A short payload applies nothing, yet the message still returns 1.
        if (!entry) {
            if (observer_) observer_->refused(code, size);
            return 1;
        }
        if (code == app::kCopyDataServerFound) {
            // While a page is set, the lists are not touched here; the page's methods receive the
            // report along with its code.
            if (page_)
                page_->serverAnnounce(code, *entry);
            else
                lists_.servers.add(*entry);
            if (observer_) observer_->serverAnnounced(*entry);
        } else {
            if (page_)
                page_->serverGone(code, *entry);
            else
                lists_.servers.remove(*entry);
            if (observer_) observer_->serverGone(*entry);
        }
        return 1;
    }
    if (code == app::kCopyDataClientStatus) {
        auto record = readClientStatusRecord(data, size);
        if (!record) {
            if (observer_) observer_->refused(code, size);
            return 1;
        }
        // Without a page, apply() handles both an update and a state-0 removal.
        if (page_)
            page_->clientStatus(*record);
        else
            lists_.clients.apply(*record);
        if (observer_) observer_->clientStatus(*record);
        return 1;
    }
    // Every path returns 1, including unknown codes.
    if (observer_) observer_->refused(code, size);
    return 1;
}

}  // namespace velloran::shell
