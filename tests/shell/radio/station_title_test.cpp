/*
 * Tests how a station title is taken from a playlist's text and how a title becomes a file name.
 * The first line that begins with the title prefix, in its exact letter case, and holds a ")"
 * decides the result. The title is the rest of that line, starting two characters past the first
 * ")". Titles are cut to fit 255 bytes on a character boundary and made valid UTF-8, and names get
 * forbidden characters replaced and ".pls" appended.
 */
#include "shell/radio/station_title.h"

#include <gtest/gtest.h>

#include <string>

namespace velloran::shell {
namespace {

TEST(StationTitle, FirstTitleLineWithAParenthesisTwoCharactersOnToTheLineEnd) {
    struct Case {
        const char* name;
        std::string playlist;
        std::string title;
    } cases[] = {
        {"typical", "[playlist]\nFile1=http://x/\nTitle1=(#1 - 3/500) Jazz Radio\nLength1=-1\n",
         "Jazz Radio"},
        {"CR LF line end", "[playlist]\r\nTitle1=(#1) Café Lounge\r\n", "Café Lounge"},
        {"no parenthesis, later line has one", "Title1=Plain\nTitle2=(a) Second\n", "Second"},
        {"case-sensitive prefix", "title1=(a) lower\nTITLE2=(b) upper\n", ""},
        {"prefix must start the line", " Title1=(a) indented\n", ""},
        {"nothing after the parenthesis", "Title1=(a)\nTitle2=(b) next\n", ""},
        {"one character after it", "Title1=(a)x\n", ""},
        {"last line without line end", "Title1=(a) End", "End"},
        {"first ) counts", "Title1=(a) (b) c\n", "(b) c"},
        {"no title line", "[playlist]\nFile1=http://x/\n", ""},
        {"empty", "", ""},
    };
    // For example, "Title1=(a)\nTitle2=(b) next" gives "", because the first line with a
    // parenthesis decides even when nothing follows it.
    for (const Case& c : cases) EXPECT_EQ(stationTitleOf(c.playlist), c.title) << c.name;
}

TEST(StationTitle, CutTo255BytesWithoutSplittingACharacterAndMadeValidUtf8) {
    std::string longTitle;
    for (int i = 0; i < 200; ++i) longTitle += "é";  // 400 bytes
    std::string title = stationTitleOf("Title1=(a) " + longTitle + "\n");
    // 200 two-byte characters make 400 bytes. A 255-byte cut would fall inside the 128th
    // character, so 127 whole characters, 254 bytes, remain.
    EXPECT_EQ(title.size(), 254u);
    EXPECT_EQ(title, longTitle.substr(0, 254));

    // A lone Latin-1 byte is not valid UTF-8 and comes out as its two-byte UTF-8 form.
    EXPECT_EQ(stationTitleOf("Title1=(a) caf\xe9\n"), "caf\xc3\xa9");  // Latin-1 byte kept readable
}

TEST(StationTitle, LinesAreReadIn1023ByteParts) {
    // A line of 1023 bytes ends the first read; the rest is a line of its own,
    // and a title line starting exactly there is found.
    std::string filler = "X" + std::string(1021, 'y') + "\n";  // 1023 bytes with its line feed
    // 1022 bytes plus the line feed fill one read exactly, so the title line begins the next read.
    EXPECT_EQ(stationTitleOf(filler + "Title1=(a) Found\n"), "Found");
    std::string longLine = std::string(1023, 'z') + "Title1=(a) Split\n";
    // 1023 'z' fill a read with no line end, and the rest is read as a new line that starts with
    // the prefix.
    EXPECT_EQ(stationTitleOf(longLine), "Split");
}

TEST(StationTitle, NameForTitleReplacesForbiddenCharactersAndKeepsThePlsEnd) {
    EXPECT_EQ(stationNameForTitle("Jazz Radio"), "Jazz Radio.pls");
    // Each of / : * ? < > | becomes a space; "live" is followed by five of them.
    EXPECT_EQ(stationNameForTitle("AC/DC: live*?<>|"), "AC DC  live     .pls");
    // Dots become spaces as well: the six characters of "../../" turn into six spaces.
    EXPECT_EQ(stationNameForTitle("../../etc/passwd"), "      etc passwd.pls");
    // Tab and byte 0x1d become spaces while byte 0x1e is kept.
    EXPECT_EQ(stationNameForTitle(std::string("a\tb\x1d"
                                              "c\x1e",
                                              6)),
              "a b c\x1e.pls");
    // Backslashes and double quotes are kept as they are.
    EXPECT_EQ(stationNameForTitle("back\\slash \"q\""), "back\\slash \"q\".pls");
    EXPECT_EQ(stationNameForTitle(""), "");
    // A name with nothing but blanks gives an empty result rather than ".pls".
    EXPECT_EQ(stationNameForTitle("..."), "");  // nothing but blanks left
    std::string longest = std::string(255, 'a');
    // 255 letters plus ".pls" would make 259 bytes; the result is capped at 255.
    EXPECT_EQ(stationNameForTitle(longest).size(), 255u);
}

}  // namespace
}  // namespace velloran::shell
