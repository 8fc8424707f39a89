/*
 * Checks the fixed-size record readers against byte buffers built by hand. In a server list entry
 * the address starts at offset 0 and the name at offset 100. A client status record holds the
 * address at 0 and the file at 1024, then size, position and state as little-endian integers at
 * 2048, 2056 and 2064. Both readers refuse a null pointer or a buffer shorter than their record
 * and ignore any bytes after it.
 */
#include "shell/server_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace velloran::shell {
namespace {

// Zero-fills the whole entry so that both texts end in a NUL; the address must stay under 100
// bytes so it doesn't reach the name field.
std::vector<uint8_t> entryBytes(const std::string& address, const std::string& name) {
    std::vector<uint8_t> b(kServerListEntrySize, 0);
    std::memcpy(b.data(), address.data(), address.size());
    std::memcpy(b.data() + 100, name.data(), name.size());
    return b;
}

// Writes the low n bytes of v, least significant byte first: v = 0x80000001 with n = 4 gives 01 00
// 00 80.
void putLe(std::vector<uint8_t>& b, size_t at, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(ServerRecords, ServerListEntryFieldsAndRefusalOfShortPayloads) {
    auto bytes = entryBytes("192.168.1.20", "Living Room");
    auto entry = readServerListEntry(bytes.data(), bytes.size());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->address, "192.168.1.20");
    EXPECT_EQ(entry->name, "Living Room");

    bytes.push_back(0x41);  // extra bytes after the record are ignored
    EXPECT_TRUE(readServerListEntry(bytes.data(), bytes.size()));
    // One byte short of the record is refused, as are an empty buffer and a null pointer.
    EXPECT_FALSE(readServerListEntry(bytes.data(), 199));
    EXPECT_FALSE(readServerListEntry(bytes.data(), 0));
    EXPECT_FALSE(readServerListEntry(nullptr, 200));
}

TEST(ServerRecords, TextWithoutTerminatorStaysInsideItsField) {
    std::vector<uint8_t> bytes(kServerListEntrySize, 'A');
    // The address field holds no NUL, yet it reads back as 99 characters and stops short of the
    // name field; the name runs from offset 100 to the NUL at 150, which gives 50 characters.
    bytes[150] = 0;
    auto entry = readServerListEntry(bytes.data(), bytes.size());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->address, std::string(99, 'A'));  // not run on into the name
    EXPECT_EQ(entry->name, std::string(50, 'A'));

    std::vector<uint8_t> full(kServerListEntrySize, 'B');  // no NUL anywhere
    entry = readServerListEntry(full.data(), full.size());
    ASSERT_TRUE(entry);
    // With no NUL anywhere, the name is cut to 99 characters just as the address is.
    EXPECT_EQ(entry->name, std::string(99, 'B'));
}

TEST(ServerRecords, ClientStatusRecordLayout) {
    std::vector<uint8_t> b(kClientStatusRecordSize, 0);
    std::memcpy(b.data(), "10.0.0.7", 8);
    std::string file = "M\xc3\xbcsik/track.mp3";
    std::memcpy(b.data() + 1024, file.data(), file.size());
    putLe(b, 2048, 0x0000000123456789ull, 8);
    putLe(b, 2056, 0x00000000AABBCCDDull, 8);
    putLe(b, 2064, 0x80000001u, 4);
    auto r = readClientStatusRecord(b.data(), b.size());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->address, "10.0.0.7");
    EXPECT_EQ(r->file, file);
    EXPECT_EQ(r->size, 0x0000000123456789ull);
    EXPECT_EQ(r->position, 0x00000000AABBCCDDull);
    EXPECT_EQ(r->state, 0x80000001u);

    EXPECT_FALSE(readClientStatusRecord(b.data(), kClientStatusRecordSize - 1));
    // A buffer that is only as long as a server list entry is too short for a client record.
    EXPECT_FALSE(readClientStatusRecord(b.data(), kServerListEntrySize));
}

}  // namespace
}  // namespace velloran::shell
