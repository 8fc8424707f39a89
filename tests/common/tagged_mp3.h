// MPEG-1 layer III files built in code for tests and benchmarks: an ID3v2.3
// tag holding the texts given (no tag when all are empty), written as the
// tag writer writes its frames, then silent 128 kbit/s audio frames.
#pragma once

#include "media/audio/id3_frames.h"

#include <cstdint>
#include <string>
#include <utility>

namespace velloran::testing {

struct Mp3Texts {
    std::string title, artist, album, genre, year, comment;
};

inline std::string taggedMp3(const Mp3Texts& t, int audioFrames = 3) {
    using media::id3::Field;
    std::string frames;
    for (const auto& [field, text] :
         {std::pair{Field::Title, &t.title}, std::pair{Field::Artist, &t.artist},
          std::pair{Field::Album, &t.album}, std::pair{Field::Genre, &t.genre},
          std::pair{Field::Year, &t.year}, std::pair{Field::Comment, &t.comment}}) {
        if (!text->empty()) frames += media::id3::makeFrame(3, field, *text);
    }
    std::string out;
    if (!frames.empty()) {
        const uint32_t size = media::id3::toSynchsafe(uint32_t(frames.size()));
        out = std::string("ID3\x03\x00\x00", 6);
        for (int shift = 24; shift >= 0; shift -= 8) out += char(size >> shift);
        out += frames;
    }
    std::string frame(417, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    for (int i = 0; i < audioFrames; ++i) out += frame;
    return out;
}

}  // namespace velloran::testing
