/*
 * Checks parseMountTable on mount-table lines whose paths use octal escapes for a space and a
 * backslash, and that this system's own table is not empty.
 */
#include "platform/mounts.h"

#include <gtest/gtest.h>

namespace velloran::platform {
namespace {

TEST(MountTable, ReadsTheFieldsAndDecodesEscapes) {
    auto table = parseMountTable(
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "/dev/sdb1 /media/me/My\\040Disk vfat rw 0 0\n"
        "broken-line\n"
        "tmpfs /tmp\\134x tmpfs rw 0 0\n");
    // The line without enough fields is dropped, leaving three entries.
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].mountPoint, "/");
    EXPECT_EQ(table[1].source, "/dev/sdb1");
    EXPECT_EQ(table[1].mountPoint, "/media/me/My Disk");
    EXPECT_EQ(table[1].type, "vfat");
    EXPECT_EQ(table[2].mountPoint, "/tmp\\x");
    EXPECT_FALSE(mountTable().empty());  // this system's own table
}

}  // namespace
}  // namespace velloran::platform
