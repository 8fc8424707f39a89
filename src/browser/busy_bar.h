// The gradient busy bar without its widget: a colour-gradient segment that
// grows across a strip, shrinks from its tail, and runs back the other way
// with its colours swapped. The owner calls tick() from its own timer; the
// widget paints what paint() lays out. Colours are 0x00BBGGRR values.
#pragma once

#include <cstdint>
#include <vector>

namespace velloran::browser {

struct BusyBarState {
    int32_t phase = 0;      // 0 while the head moves, 1 once the tail catches up
    int32_t direction = 0;  // 0 towards the maximum, 1 back
    int32_t step = 1;
    int32_t head = 0;
    int32_t tail = 0;
    int32_t lead = 40;
    int32_t maximum = 100;
    uint32_t background = 0xFFFFFF;
    uint32_t colourA = 0xFFFF00;
    uint32_t colourB = 0x0000FF;
    uint32_t rightColour = 0;
    uint32_t leftColour = 0;

    bool operator==(const BusyBarState&) const = default;
};

// One filled rectangle of the strip, from x0 (inclusive) to x1 (exclusive).
struct BusyBarBand {
    int x0 = 0;
    int x1 = 0;
    uint32_t colour = 0;
    bool operator==(const BusyBarBand&) const = default;
};

struct BusyBarPaint {
    // The background left and right of the segment, then the gradient bands
    // from left to right (none when both end colours are equal).
    std::vector<BusyBarBand> background;
    std::vector<BusyBarBand> bands;
    int segmentLeft = 0;
    int segmentRight = 0;
};

class BusyBar {
  public:
    void setLead(int32_t lead) { state_.lead = lead; }
    void setBackground(uint32_t colour) { state_.background = colour; }
    // c1 becomes colour B and the left colour, c2 colour A and the right one.
    void setColours(uint32_t c1, uint32_t c2);

    void tick();
    // The strip's layout for a client width.
    BusyBarPaint paint(int width) const;

    const BusyBarState& state() const { return state_; }
    BusyBarState& stateForTesting() { return state_; }

  private:
    BusyBarState state_;
};

// The colour components of a 0x00BBGGRR value.
inline int colourRed(uint32_t c) {
    return static_cast<int>(c & 0xFF);
}
inline int colourGreen(uint32_t c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
inline int colourBlue(uint32_t c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
inline uint32_t makeColour(int r, int g, int b) {
    return static_cast<uint32_t>(r & 0xFF) | (static_cast<uint32_t>(g & 0xFF) << 8) |
           (static_cast<uint32_t>(b & 0xFF) << 16);
}

}  // namespace velloran::browser
