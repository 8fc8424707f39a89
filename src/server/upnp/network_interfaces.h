// Where the media server listens: the IPv4 addresses of the home network
// (private and link-local ranges) on interfaces that are up, never a public
// address. Where the machine has none (a test's private namespace), the
// loopback address. Toolkit-free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velloran::server {

struct ServeAddress {
    std::string interfaceName;
    std::string address;  // dotted IPv4
};

// 10/8, 172.16/12, 192.168/16 and 169.254/16; `address` in host byte order.
bool isHomeNetworkAddress(uint32_t address);

struct InterfaceAddress {
    std::string interfaceName;
    uint32_t address = 0;  // host byte order
    bool up = false;
    bool loopback = false;
};
// The interfaces' IPv4 addresses as the system lists them.
std::vector<InterfaceAddress> listInterfaceAddresses();

// The addresses to serve on, from `interfaces`: those of the home network,
// only those of interface `only` when it is named ("lo" names loopback);
// loopback when nothing else qualifies and no interface was named.
std::vector<ServeAddress> chooseServeAddresses(const std::vector<InterfaceAddress>& interfaces,
                                               const std::string& only);

}  // namespace velloran::server
