/*
 * Finds the IPv4 addresses the media server listens on. listInterfaceAddresses copies the system's
 * IPv4 list into plain records, and chooseServeAddresses filters them by state, address range and
 * the optional interface name, falling back to loopback.
 */
#include "server/upnp/network_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace velloran::server {

namespace {

std::string dotted(uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

}  // namespace

bool isHomeNetworkAddress(uint32_t a) {
    return (a >> 24) == 10 || (a >> 20) == ((172u << 4) | 1) || (a >> 16) == ((192u << 8) | 168) ||
           (a >> 16) == ((169u << 8) | 254);
}

std::vector<InterfaceAddress> listInterfaceAddresses() {
    std::vector<InterfaceAddress> out;
    ifaddrs* list = nullptr;
    // When the system list cannot be read, the result is empty, which chooseServeAddresses turns
    // into no address at all.
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // Entries without an address, or of another family, are skipped; an interface with several
        // IPv4 addresses yields one entry per address.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        InterfaceAddress entry;
        entry.interfaceName = i->ifa_name ? i->ifa_name : "";
        entry.address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        entry.up = (i->ifa_flags & IFF_UP) != 0;
        entry.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
        out.push_back(entry);
    }
    freeifaddrs(list);
    return out;
}

std::vector<ServeAddress> chooseServeAddresses(const std::vector<InterfaceAddress>& interfaces,
                                               const std::string& only) {
    std::vector<ServeAddress> out;
    const InterfaceAddress* loopback = nullptr;
    for (const InterfaceAddress& i : interfaces) {
        if (!i.up) continue;
        if (i.loopback) {
            // Only the first loopback entry that is up is remembered for the fallback.
            if (!loopback) loopback = &i;
            // A loopback interface is served directly only when it is the named one.
            if (!only.empty() && i.interfaceName == only)
                out.push_back({i.interfaceName, dotted(i.address)});
            continue;
        }
        if (!isHomeNetworkAddress(i.address)) continue;
        if (!only.empty() && i.interfaceName != only) continue;
        out.push_back({i.interfaceName, dotted(i.address)});
    }
    // The fallback applies only when no interface was named; a named interface with no match gives
    // an empty list.
    if (out.empty() && only.empty() && loopback)
        out.push_back({loopback->interfaceName, dotted(loopback->address)});
    return out;
}

}  // namespace velloran::server
