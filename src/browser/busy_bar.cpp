/*
 * Steps and lays out the busy bar. tick moves the head by step until it reaches an end, then
 * spends one tick entering phase 1, then lets the tail follow until it arrives too. At that point
 * it reverses direction and swaps the colours. paint maps head and tail onto a pixel width and
 * splits the segment between them into gradient bands.
 */
#include "browser/busy_bar.h"

#include <algorithm>
#include <cstdlib>

namespace velloran::browser {

// The left colour starts as c1 (colour B), the same pair the reversal to direction 0 sets, so the
// first forward run looks like every later one.
void BusyBar::setColours(uint32_t c1, uint32_t c2) {
    state_.colourB = c1;
    state_.leftColour = c1;
    state_.colourA = c2;
    state_.rightColour = c2;
}

void BusyBar::tick() {
    BusyBarState& s = state_;
    if (s.direction == 0) {
        if (s.head < s.maximum) {
            s.head = std::min(s.head + s.step, s.maximum);
        } else {
            // When the head first arrives, this tick only switches the phase; the tail moves on
            // later ticks.
            if (s.phase == 0) {
                s.phase = 1;
                return;
            }
            if (s.tail >= s.maximum) {
                s.phase = 0;
                s.tail = s.maximum;
                // The new run starts one step inside the end. With maximum 100 and step 1: tail
                // 100, head 99, direction 1.
                s.head = s.maximum - s.step;
                s.direction = 1;
                s.leftColour = s.colourA;
                s.rightColour = s.colourB;
                return;
            }
        }
    } else {
        if (s.head > 0) {
            s.head = std::max(s.head - s.step, 0);
        } else {
            if (s.phase == 0) {
                s.phase = 1;
                return;
            }
            if (s.tail <= 0) {
                s.phase = 0;
                s.tail = 0;
                s.head = s.step;
                s.direction = 0;
                s.leftColour = s.colourB;
                s.rightColour = s.colourA;
                return;
            }
        }
    }
    // The tail waits until the head is `lead` away from where it started.
    bool waiting =
        s.phase == 0 && (s.direction == 0 ? s.head < s.lead : s.maximum - s.head < s.lead);
    if (waiting) return;
    if (s.direction == 0)
        s.tail = std::min(s.tail + s.step, s.maximum);
    else
        s.tail = std::max(s.tail - s.step, 0);
}

BusyBarPaint BusyBar::paint(int width) const {
    const BusyBarState& s = state_;
    BusyBarPaint out;
    if (width <= 0 || s.maximum <= 0) return out;
    auto x = [&](int32_t value) {
        // Computed in double and truncated: width 300, value 40, maximum 100 gives pixel 120.
        return static_cast<int>(static_cast<double>(width) * value / s.maximum);
    };
    int left = s.direction == 0 ? x(s.tail) : x(s.head);
    int right = s.direction == 0 ? x(s.head) : x(s.tail);
    if (right < left) std::swap(left, right);
    out.segmentLeft = left;
    out.segmentRight = right;
    if (left > 0) out.background.push_back({0, left, s.background});
    if (right < width) out.background.push_back({right, width, s.background});

    int lr = colourRed(s.leftColour), lg = colourGreen(s.leftColour), lb = colourBlue(s.leftColour);
    int rr = colourRed(s.rightColour), rg = colourGreen(s.rightColour),
        rb = colourBlue(s.rightColour);
    // One band per level of the largest component difference. For red 0x0000FF to 0xFFFF00 each
    // component differs by 255, so n is 255.
    int n = std::max({std::abs(rr - lr), std::abs(rg - lg), std::abs(rb - lb)});
    if (n == 0) return out;
    double bandWidth = static_cast<double>(right - left) / n;
    for (int i = 1; i <= n; ++i) {
        int x0 = static_cast<int>(left + (i - 1) * bandWidth);
        int x1 = static_cast<int>(left + i * bandWidth);
        if (x1 > right) break;
        uint32_t colour = makeColour(lr + (i - 1) * (rr - lr) / n, lg + (i - 1) * (rg - lg) / n,
                                     lb + (i - 1) * (rb - lb) / n);
        // Bands that truncate to zero width are skipped, so a segment narrower than n pixels gets
        // fewer than n bands.
        if (x1 > x0) out.bands.push_back({x0, x1, colour});
    }
    return out;
}

}  // namespace velloran::browser
