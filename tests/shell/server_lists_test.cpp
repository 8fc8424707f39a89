/*
 * Checks the two report lists. ServerList keeps duplicate announcements in arrival order and
 * removes a single matching entry per departure, comparing address and name without regard to
 * letter case. ClientList matches transfers by address and file, also ignoring case: an active
 * status replaces the match and moves it to the end, state 0 removes it, and a position past the
 * size is cut down to the size.
 */
#include "shell/server_lists.h"

#include <gtest/gtest.h>

namespace velloran::shell {
namespace {

// Builds a ClientStatusRecord with its fields in declaration order: address, file, size, position,
// state.
ClientStatusRecord transfer(std::string address, std::string file, uint64_t size, uint64_t position,
                            uint32_t state) {
    return {std::move(address), std::move(file), size, position, state};
}

TEST(ServerList, SameServerTwiceIsListedTwiceAndOneDepartureRemovesOne) {
    ServerList list;
    list.add({"10.0.0.2", "Kitchen"});
    list.add({"10.0.0.3", "Den"});
    list.add({"10.0.0.2", "Kitchen"});
    ASSERT_EQ(list.entries().size(), 3u);

    // Of the two Kitchen entries the first is removed, so the later duplicate stays behind Den, as
    // the next checks show.
    EXPECT_TRUE(list.remove({"10.0.0.2", "KITCHEN"}));  // letter case ignored
    ASSERT_EQ(list.entries().size(), 2u);
    EXPECT_EQ(list.entries()[0], (ServerListEntry{"10.0.0.3", "Den"}));
    EXPECT_EQ(list.entries()[1], (ServerListEntry{"10.0.0.2", "Kitchen"}));

    EXPECT_FALSE(list.remove({"10.0.0.2", "Den"}));  // both fields must match
    EXPECT_EQ(list.entries().size(), 2u);
}

TEST(ClientList, ActiveStatusReplacesAndMovesToTheTailEndedStatusRemoves) {
    ClientList list;
    list.apply(transfer("a", "one.mp3", 100, 10, 1));
    list.apply(transfer("b", "two.mp3", 100, 10, 1));
    // "A"/"ONE.mp3" matches "a"/"one.mp3", so it replaces that entry and moves it behind "b"; the
    // stored address becomes "A", as checked at the end.
    list.apply(transfer("A", "ONE.mp3", 100, 50, 1));
    ASSERT_EQ(list.entries().size(), 2u);
    EXPECT_EQ(list.entries()[0].file, "two.mp3");
    EXPECT_EQ(list.entries()[1].position, 50u);

    // A state-0 record for a transfer that isn't listed returns nullptr and leaves the list as it
    // was.
    EXPECT_EQ(list.apply(transfer("c", "unknown.mp3", 1, 1, 0)), nullptr);  // unknown: no change
    EXPECT_EQ(list.entries().size(), 2u);

    list.apply(transfer("b", "two.mp3", 100, 100, 0));
    ASSERT_EQ(list.entries().size(), 1u);
    EXPECT_EQ(list.entries()[0].address, "A");
}

TEST(ClientList, PositionPastTheSizeIsKeptAsTheSize) {
    ClientList list;
    // Position 5000 with size 1000 is stored as 1000.
    const ClientStatusRecord* kept = list.apply(transfer("a", "f", 1000, 5000, 1));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->position, 1000u);
}

}  // namespace
}  // namespace velloran::shell
