// The audio parser tests' parse over bytes held in memory: the code, the
// record, and the check that the parser leaves the file at its start.
#pragma once

#include "media/parsers.h"

#include <gtest/gtest.h>

#include <string>

namespace velloran::media::test {

struct Parsed {
    int code;
    MediaInfo info;
};

inline Parsed run(ParserFn parser, const std::string& bytes) {
    Parsed p;
    InitMediaInfo(&p.info);
    MediaFile file(bytes);
    p.code = parser(&p.info, &file, 0);
    EXPECT_EQ(file.tell(), 0u);
    return p;
}

}  // namespace velloran::media::test
