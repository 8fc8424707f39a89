/*
 * Checks how clientRowTexts turns a client's address, file name, size, position and state into the
 * texts of one row. Size is shown in megabytes of 1,000,000 bytes with two decimals. Progress is a
 * whole percent that drops fractions, so 1 of 3 is 33% and kMax - 1 of kMax is 99%. It stops at
 * 100 and is empty when the size is 0. State 0 reads Stop, while 1 and 7 read Playing. A Latin-1 é
 * in a file name comes out as UTF-8.
 */
#include "shell/client_row.h"

#include <gtest/gtest.h>

#include <limits>

namespace velloran::shell {
namespace {

TEST(ClientRow, Texts) {
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    struct Case {
        uint64_t size, position;
        uint32_t state;
        const char *sizeText, *progress, *status;
    } cases[] = {
        {1000000, 500000, 1, "1.00MB", "50%", "Playing"},
        {1500000, 1500000, 1, "1.50MB", "100%", "Playing"},
        {1000, 5000, 1, "0.00MB", "100%", "Playing"},  // past the end: 100
        {3, 1, 7, "0.00MB", "33%", "Playing"},
        {4200000, 0, 0, "4.20MB", "0%", "Stop"},
        {0, 0, 1, "0.00MB", "", "Playing"},  // no size: no progress
        {0, 12345, 1, "0.00MB", "", "Playing"},
        {kMax, kMax - 1, 1, "18446744073709.55MB", "99%", "Playing"},  // no overflow
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.position));
        ClientRowTexts row = clientRowTexts({"10.0.0.9", "song.mp3", c.size, c.position, c.state});
        EXPECT_EQ(row.address, "10.0.0.9");
        EXPECT_EQ(row.file, "song.mp3");
        EXPECT_EQ(row.size, c.sizeText);
        EXPECT_EQ(row.progress, c.progress);
        EXPECT_EQ(row.status, c.status);
    }
}

TEST(ClientRow, FileNameIsUtf8AndBrokenBytesNeverReachTheScreen) {
    EXPECT_EQ(clientRowTexts({"a", "Caf\xc3\xa9.mp3", 1, 1, 1}).file, "Caf\xc3\xa9.mp3");
    EXPECT_EQ(clientRowTexts({"a", "Caf\xe9.mp3", 1, 1, 1}).file, "Caf\xc3\xa9.mp3");
}

}  // namespace
}  // namespace velloran::shell
