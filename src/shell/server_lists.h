// The process-wide lists of what the media server reported: the other media
// servers on the network (ServerList) and the clients' transfers
// (ClientList). They live for the whole run, are filled whether or not the
// System page exists, and are read by the page each time it is shown.
// Main thread only.
#pragma once

#include <vector>

#include "shell/server_records.h"

namespace velloran::shell {

class ServerList {
  public:
    // Appends at the tail. No duplicate check: a server announced twice is
    // listed twice.
    void add(const ServerListEntry& entry);
    // Removes the first entry whose address and name both equal the entry's
    // (ASCII letter case ignored). False when there was none.
    bool remove(const ServerListEntry& entry);

    const std::vector<ServerListEntry>& entries() const { return entries_; }
    void clear() { entries_.clear(); }

  private:
    std::vector<ServerListEntry> entries_;
};

class ClientList {
  public:
    // A record with a nonzero state replaces the first entry with the same
    // address and file (ASCII letter case ignored), which moves it to the
    // tail; a record with state 0 only removes that entry. A position past
    // the size is kept as the size. Returns the kept record, or nullptr for
    // state 0.
    const ClientStatusRecord* apply(const ClientStatusRecord& record);
    // Removes the first entry with this address and file. False when none.
    bool remove(const ClientStatusRecord& record);

    const std::vector<ClientStatusRecord>& entries() const { return entries_; }
    void clear() { entries_.clear(); }

  private:
    std::vector<ClientStatusRecord> entries_;
};

struct ServerReportLists {
    ServerList servers;
    ClientList clients;
};

// The lists shared by the main window and the System page.
ServerReportLists& serverReportLists();

}  // namespace velloran::shell
