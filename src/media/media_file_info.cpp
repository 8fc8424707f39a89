/*
 * Stores the display texts of the media sections in fixed-width slots and reads them back with a
 * placeholder for an empty slot. TextSlot::set cuts incoming text to one byte less than the slot
 * width. Each section getter goes through orPlaceholder, which returns a copy of the stored text,
 * or the placeholder when the slot is empty.
 */
#include "media/media_file_info.h"

#include "platform/text.h"

namespace velloran::media {

template <size_t N>
void TextSlot<N>::set(std::string_view text) {
    // One byte of the width is kept for the terminator, so TextSlot<82> holds at most 81 bytes and
    // TextSlot<450> at most 449.
    text_ = platform::cutUtf8(text, N - 1);
}

// set is defined only in this file, so these four widths are the only ones whose set() exists; a
// slot of any other width would need its own instantiation line here.
template class TextSlot<82>;
template class TextSlot<100>;
template class TextSlot<150>;
template class TextSlot<450>;

namespace {

template <size_t N>
std::string orPlaceholder(const TextSlot<N>& slot, const char* placeholder) {
    // Only emptiness is tested, so a slot that holds just spaces is returned as it is.
    return slot.empty() ? std::string(placeholder) : slot.text();
}

}  // namespace

std::string VideoSection::getTitle() const {
    return orPlaceholder(title, kPlaceholderNA);
}
std::string VideoSection::getDuration() const {
    return orPlaceholder(duration, kPlaceholderNA);
}
std::string VideoSection::getResolution() const {
    return orPlaceholder(resolution, kPlaceholderNA);
}
std::string VideoSection::getMessage() const {
    return orPlaceholder(message, kPlaceholderNA);
}

std::string AudioSection::getTitle() const {
    return orPlaceholder(title, kPlaceholderNA);
}
std::string AudioSection::getAlbum() const {
    // Album, artist, genre and the image slotG fall back to "Others"; every other getter falls
    // back to "<N/A>".
    return orPlaceholder(album, kPlaceholderOthers);
}
std::string AudioSection::getArtist() const {
    return orPlaceholder(artist, kPlaceholderOthers);
}
std::string AudioSection::getGenre() const {
    return orPlaceholder(genre, kPlaceholderOthers);
}
std::string AudioSection::getComment() const {
    return orPlaceholder(comment, kPlaceholderNA);
}
std::string AudioSection::getMessage() const {
    return orPlaceholder(message, kPlaceholderNA);
}

std::string ImageSection::getTitle() const {
    return orPlaceholder(title, kPlaceholderNA);
}
std::string ImageSection::getSlotG() const {
    return orPlaceholder(slotG, kPlaceholderOthers);
}
std::string ImageSection::getDateTime() const {
    return orPlaceholder(dateTime, kPlaceholderNA);
}
std::string ImageSection::getResolution() const {
    return orPlaceholder(resolution, kPlaceholderNA);
}
std::string ImageSection::getMessage() const {
    return orPlaceholder(message, kPlaceholderNA);
}

}  // namespace velloran::media
