// The rules of the network side that need no network: which addresses are
// served, how a byte range is read, which type and DLNA profile a file has,
// and the device id kept across starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/content/item_details.h"
#include "server/upnp/descriptions.h"
#include "server/upnp/http_streaming.h"
#include "server/upnp/network_interfaces.h"

namespace velloran::server {
namespace {

// Packs the four octets with the first one highest, so ip(192, 168, 1, 20) is 0xC0A80114, the
// order isHomeNetworkAddress is given here.
uint32_t ip(int a, int b, int c, int d) {
    return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | uint32_t(d);
}

TEST(ServeAddresses, OnlyTheHomeNetworkOrElseLoopback) {
    struct Case {
        uint32_t address;
        bool home;
    } cases[] = {
        {ip(10, 1, 2, 3), true},      {ip(172, 16, 0, 1), true},  {ip(172, 31, 255, 1), true},
        {ip(172, 32, 0, 1), false},   {ip(172, 15, 0, 1), false}, {ip(192, 168, 1, 20), true},
        {ip(192, 169, 1, 20), false}, {ip(169, 254, 3, 4), true}, {ip(192, 0, 2, 2), false},
        {ip(8, 8, 8, 8), false},      {ip(127, 0, 0, 1), false}};
    for (const Case& c : cases) EXPECT_EQ(isHomeNetworkAddress(c.address), c.home) << c.address;

    // The third field is false only on eth1, which the comment calls down.
    const std::vector<InterfaceAddress> machine{
        {"lo", ip(127, 0, 0, 1), true, true},
        {"eth0", ip(192, 0, 2, 2), true, false},  // not a home network address
        {"wlan0", ip(192, 168, 1, 5), true, false},
        {"eth1", ip(10, 0, 0, 7), false, false},  // down
    };
    auto names = [](const std::vector<ServeAddress>& v) {
        std::vector<std::string> out;
        for (const auto& a : v) out.push_back(a.interfaceName + " " + a.address);
        return out;
    };
    // With no interface named, only wlan0 is chosen: lo is left out while a home address exists,
    // eth0 is not home, and eth1 is down. Naming eth0 or eth1 gives nothing rather than falling
    // back to another interface.
    EXPECT_EQ(names(chooseServeAddresses(machine, "")),
              std::vector<std::string>{"wlan0 192.168.1.5"});
    EXPECT_EQ(names(chooseServeAddresses(machine, "lo")), std::vector<std::string>{"lo 127.0.0.1"});
    EXPECT_TRUE(chooseServeAddresses(machine, "eth0").empty());
    EXPECT_TRUE(chooseServeAddresses(machine, "eth1").empty());
    // Nothing of the home network: loopback only, never the public address.
    const std::vector<InterfaceAddress> isolated{machine[0], machine[1]};
    EXPECT_EQ(names(chooseServeAddresses(isolated, "")), std::vector<std::string>{"lo 127.0.0.1"});
}

// parseRange answers Satisfiable with first and last clamped to size - 1, and Unsatisfiable when
// the start is at or past the end or a suffix of 0 is asked. It answers None, serving the whole
// file, for reversed, multiple, non-byte, non-numeric or overflowing ranges. A suffix of 100 on
// 1000 bytes gives 900 to 999; a suffix longer than the file gives all of it.
TEST(ByteRanges, OneRangeOfTheFileOrTheWholeFile) {
    struct Case {
        const char* header;
        uint64_t size;
        RangeCheck check;
        uint64_t first, last;
    } cases[] = {
        {"bytes=0-99", 1000, RangeCheck::Satisfiable, 0, 99},
        {"bytes=500-", 1000, RangeCheck::Satisfiable, 500, 999},
        {"bytes=900-5000", 1000, RangeCheck::Satisfiable, 900, 999},
        {"bytes=-100", 1000, RangeCheck::Satisfiable, 900, 999},
        {"bytes=-5000", 1000, RangeCheck::Satisfiable, 0, 999},
        {"bytes=999-999", 1000, RangeCheck::Satisfiable, 999, 999},
        {"bytes=1000-", 1000, RangeCheck::Unsatisfiable, 0, 0},
        {"bytes=-0", 1000, RangeCheck::Unsatisfiable, 0, 0},
        {"bytes=5-2", 1000, RangeCheck::None, 0, 0},
        {"bytes=0-1,5-6", 1000, RangeCheck::None, 0, 0},
        {"items=0-1", 1000, RangeCheck::None, 0, 0},
        {"bytes=a-b", 1000, RangeCheck::None, 0, 0},
        {"bytes=99999999999999999999-", 1000, RangeCheck::None, 0, 0},
        {"bytes=0-", 0, RangeCheck::Unsatisfiable, 0, 0},
    };
    for (const Case& c : cases) {
        ByteRange r;
        EXPECT_EQ(parseRange(c.header, c.size, r), c.check) << c.header;
        if (c.check == RangeCheck::Satisfiable) {
            EXPECT_EQ(r.first, c.first) << c.header;
            EXPECT_EQ(r.last, c.last) << c.header;
        }
    }
}

// The type comes from the extension regardless of case, and a dot in a folder name is no
// extension. JPEG profiles go by pixel size: 640x480 is SM, 1024x768 MED, 4000x3000 LRG, and
// 5000x3000 has none. mediaPathOf writes the key as 16 lower-case hex digits and appends the
// extension in lower case, dropping one that holds a space.
TEST(MediaTypes, TypeAndDlnaProfileOfAFile) {
    EXPECT_EQ(mimeTypeOf("/m/Song.MP3"), "audio/mpeg");
    EXPECT_EQ(mimeTypeOf("/m/a.jpg"), "image/jpeg");
    EXPECT_EQ(mimeTypeOf("/m.d/noextension"), "application/octet-stream");
    EXPECT_EQ(dlnaProfileOf("audio/mpeg", 0, 0), "MP3");
    EXPECT_EQ(dlnaProfileOf("image/jpeg", 640, 480), "JPEG_SM");
    EXPECT_EQ(dlnaProfileOf("image/jpeg", 1024, 768), "JPEG_MED");
    EXPECT_EQ(dlnaProfileOf("image/jpeg", 4000, 3000), "JPEG_LRG");
    EXPECT_EQ(dlnaProfileOf("image/jpeg", 5000, 3000), "");
    EXPECT_EQ(dlnaProfileOf("video/x-msvideo", 640, 480), "");
    EXPECT_EQ(mediaPathOf(0x1f, "/m/a.Mp3"), "/media/000000000000001f.mp3");
    EXPECT_EQ(mediaPathOf(0x1f, "/m/x.a b"), "/media/000000000000001f");
}

// The process id in the folder name keeps parallel runs apart. A UDN is "uuid:" plus 36
// characters, 41 in all; it is kept while the file holds it, and replaced then kept again when the
// file holds garbage.
TEST(DeviceIdentity, TheUdnIsKeptAcrossStarts) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("velloran-udn-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "MediaServer.udn").string();
    const std::string first = stableUdn(file);
    ASSERT_EQ(first.size(), 41u);
    EXPECT_EQ(first.rfind("uuid:", 0), 0u);
    EXPECT_EQ(stableUdn(file), first);
    std::ofstream(file) << "garbage\n";
    const std::string replaced = stableUdn(file);
    EXPECT_NE(replaced, first);
    EXPECT_EQ(stableUdn(file), replaced);
    // The friendly name is text of the document, never markup.
    EXPECT_NE(deviceDescription("<Tom & Jerry>", first)
                  .find("<friendlyName>&lt;Tom &amp; Jerry&gt;</friendlyName>"),
              std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velloran::server
