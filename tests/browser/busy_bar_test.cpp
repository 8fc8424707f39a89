#include "browser/busy_bar.h"

#include <gtest/gtest.h>

#include <vector>

namespace velloran::browser {
namespace {

struct Expect {
    int phase, direction, head, tail;
};

// Ticks a bar and compares every state after each tick with the table.
void runTable(BusyBar& bar, const std::vector<Expect>& table) {
    for (size_t i = 0; i < table.size(); ++i) {
        bar.tick();
        const BusyBarState& s = bar.state();
        const Expect& e = table[i];
        EXPECT_EQ((std::vector<int>{s.phase, s.direction, s.head, s.tail}),
                  (std::vector<int>{e.phase, e.direction, e.head, e.tail}))
            << "after tick " << i + 1;
    }
}

TEST(BusyBar, RunsOutWaitsForTheTailAndComesBackWithSwappedColours) {
    BusyBar bar;
    bar.stateForTesting().maximum = 4;
    bar.setLead(2);
    bar.setColours(0x111111, 0x222222);
    runTable(bar, {
                      {0, 0, 1, 0},  // the tail waits until the head is `lead` out
                      {0, 0, 2, 1},
                      {0, 0, 3, 2},
                      {0, 0, 4, 3},
                      {1, 0, 4, 3},  // the head parks at the end: phase 1, nothing else
                      {1, 0, 4, 4},  // the tail catches up
                      {0, 1, 3, 4},  // reversal: head one step back, tail at the end
                  });
    EXPECT_EQ(bar.state().leftColour, 0x222222u);   // colour A
    EXPECT_EQ(bar.state().rightColour, 0x111111u);  // colour B
    runTable(bar, {
                      {0, 1, 2, 3},
                      {0, 1, 1, 2},
                      {0, 1, 0, 1},
                      {1, 1, 0, 1},
                      {1, 1, 0, 0},
                      {0, 0, 1, 0},  // and round again
                  });
    EXPECT_EQ(bar.state().leftColour, 0x111111u);
    EXPECT_EQ(bar.state().rightColour, 0x222222u);
}

TEST(BusyBar, LeadBeyondTheMaximumMovesTheTailOnlyAfterTheHeadHasParked) {
    BusyBar bar;
    bar.stateForTesting().maximum = 3;
    bar.setLead(10);
    runTable(bar, {
                      {0, 0, 1, 0},
                      {0, 0, 2, 0},
                      {0, 0, 3, 0},  // the segment has grown to the full width
                      {1, 0, 3, 0},
                      {1, 0, 3, 1},  // then shrinks from the trailing side
                      {1, 0, 3, 2},
                      {1, 0, 3, 3},
                      {0, 1, 2, 3},  // then the run reverses
                      {0, 1, 1, 3},  // and the tail waits again
                      {0, 1, 0, 3},
                      {1, 1, 0, 3},
                      {1, 1, 0, 2},
                  });
}

TEST(BusyBar, DefaultsAndAStepLargerThanOne) {
    BusyBar bar;
    EXPECT_EQ(bar.state(), BusyBarState{});
    EXPECT_EQ(bar.state().lead, 40);
    bar.stateForTesting().step = 30;
    runTable(bar, {{0, 0, 30, 0},
                   {0, 0, 60, 30},
                   {0, 0, 90, 60},
                   {0, 0, 100, 90},
                   {1, 0, 100, 90},
                   {1, 0, 100, 100},
                   {0, 1, 70, 100}});
}

TEST(BusyBar, PaintCutsTheSegmentIntoBandsOfTheGradient) {
    BusyBar bar;
    bar.setColours(makeColour(0, 0, 0), makeColour(4, 0, 8));  // n = 8
    bar.setBackground(0xABCDEF);
    BusyBarState& s = bar.stateForTesting();
    s.head = 50;
    s.tail = 10;
    BusyBarPaint p = bar.paint(200);
    EXPECT_EQ(p.segmentLeft, 20);
    EXPECT_EQ(p.segmentRight, 100);
    EXPECT_EQ(p.background, (std::vector<BusyBarBand>{{0, 20, 0xABCDEF}, {100, 200, 0xABCDEF}}));
    ASSERT_EQ(p.bands.size(), 8u);
    EXPECT_EQ(p.bands[0], (BusyBarBand{20, 30, makeColour(0, 0, 0)}));
    EXPECT_EQ(p.bands[1], (BusyBarBand{30, 40, makeColour(0, 0, 1)}));
    EXPECT_EQ(p.bands[7], (BusyBarBand{90, 100, makeColour(3, 0, 7)}));

    // Running back, the segment lies from the head to the tail.
    s.direction = 1;
    s.head = 25;
    s.tail = 75;
    p = bar.paint(100);
    EXPECT_EQ(p.segmentLeft, 25);
    EXPECT_EQ(p.segmentRight, 75);

    // Equal end colours: only the background.
    bar.setColours(0x123456, 0x123456);
    EXPECT_TRUE(bar.paint(100).bands.empty());
    EXPECT_EQ(bar.paint(0).background.size(), 0u);
}

}  // namespace
}  // namespace velloran::browser
