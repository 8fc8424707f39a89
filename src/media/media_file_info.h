// Display texts of the three media sections, filled by the extraction entries
// and read by the media pages and the scanner. Slots have fixed widths (bytes,
// terminator included) and are cut on a character boundary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velloran::media {

template <size_t N>
class TextSlot {
  public:
    static constexpr size_t kCapacity = N;
    void set(std::string_view text);  // cut to at most N - 1 bytes
    void clear() { text_.clear(); }
    const std::string& text() const { return text_; }
    bool empty() const { return text_.empty(); }

  private:
    std::string text_;
};

constexpr const char* kPlaceholderNA = "<N/A>";
constexpr const char* kPlaceholderOthers = "Others";

struct VideoSection {
    TextSlot<150> slotA;
    TextSlot<150> title;
    TextSlot<150> duration;  // hours:minutes:seconds
    TextSlot<450> slotB;
    TextSlot<100> resolution;  // width*height
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t bitrate = 0;
    int32_t ok = 1;
    TextSlot<100> message;

    std::string getTitle() const;
    std::string getDuration() const;
    std::string getResolution() const;
    std::string getMessage() const;
    int32_t getBitrate() const { return bitrate; }
};

struct AudioSection {
    TextSlot<150> slotC;
    TextSlot<150> title;
    TextSlot<150> album;
    TextSlot<150> artist;
    TextSlot<150> year;  // from the tags; empty when they have none
    TextSlot<150> genre;
    TextSlot<150> slotE;
    TextSlot<450> comment;
    uint32_t bitrate = 0;
    uint32_t ok = 1;
    TextSlot<100> message;

    std::string getTitle() const;
    std::string getAlbum() const;   // "Others" when empty
    std::string getArtist() const;  // "Others" when empty
    std::string getGenre() const;   // "Others" when empty
    std::string getComment() const;
    std::string getMessage() const;
    uint32_t getBitrate() const { return bitrate; }
};

struct ImageSection {
    TextSlot<150> slotF;
    TextSlot<150> title;
    TextSlot<150> slotG;
    TextSlot<150> dateTime;
    TextSlot<450> slotH;
    TextSlot<82> resolution;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t ok = 1;
    TextSlot<100> message;

    std::string getTitle() const;
    std::string getSlotG() const;  // "Others" when empty
    std::string getDateTime() const;
    std::string getResolution() const;
    std::string getMessage() const;
    uint32_t getDepth() const { return depth; }
};

struct MediaFileInfo {
    VideoSection video;
    AudioSection audio;
    ImageSection image;
};

}  // namespace velloran::media
