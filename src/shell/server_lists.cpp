/*
 * Holds the reported servers and transfers in vectors. Entries are matched by comparing addresses
 * with names, or addresses with files, ignoring letter case. ClientList::apply removes the
 * matching entry and then appends the new record, so an update moves a transfer to the tail. A
 * single function-local static ServerReportLists serves the whole process.
 */
#include "shell/server_lists.h"

#include <algorithm>

#include "platform/text.h"

namespace velloran::shell {

namespace {

// Both fields must match, so the same address under another name is a separate server.
bool sameServer(const ServerListEntry& a, const ServerListEntry& b) {
    return platform::equalsIgnoreCase(a.address, b.address) &&
           platform::equalsIgnoreCase(a.name, b.name);
}

bool sameTransfer(const ClientStatusRecord& a, const ClientStatusRecord& b) {
    return platform::equalsIgnoreCase(a.address, b.address) &&
           platform::equalsIgnoreCase(a.file, b.file);
}

}  // namespace

void ServerList::add(const ServerListEntry& entry) {
    entries_.push_back(entry);
}

bool ServerList::remove(const ServerListEntry& entry) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const ServerListEntry& e) { return sameServer(e, entry); });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

const ClientStatusRecord* ClientList::apply(const ClientStatusRecord& record) {
    // Only the first match is removed. A record with state 0 stops after that removal and adds
    // nothing.
    remove(record);
    if (record.state == 0) return nullptr;
    entries_.push_back(record);
    ClientStatusRecord& kept = entries_.back();
    // The kept copy is clamped, not the caller's record: position 700 with size 500 is stored as
    // 500.
    if (kept.position > kept.size) kept.position = kept.size;
    return &kept;
}

bool ClientList::remove(const ClientStatusRecord& record) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const ClientStatusRecord& e) { return sameTransfer(e, record); });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

ServerReportLists& serverReportLists() {
    // Created on the first call and shared by every later caller.
    static ServerReportLists lists;
    return lists;
}

}  // namespace velloran::shell
