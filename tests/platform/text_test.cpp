/*
 * Checks text handling: conversion between UTF-8 and UTF-16 in both byte orders, Latin-1 input,
 * validating and repairing UTF-8, cutting at character boundaries, lower case for ASCII and other
 * scripts, and joining paths with a single separator.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace velloran::platform {
namespace {

TEST(Text, Utf16RoundTripsAndReplacesUnpairedSurrogates) {
    const std::string sample = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5";  // a é € 🎵
    EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(sample)), sample);
    // a, é and € take one UTF-16 unit each and the note takes two, which makes 5 units.
    EXPECT_EQ(utf8ToUtf16(sample).size(), 5u);  // the note is a surrogate pair
    // An unpaired surrogate becomes the UTF-8 replacement character instead of failing the whole
    // conversion.
    EXPECT_EQ(utf16ToUtf8(u"x\xD800y"), "x\xEF\xBF\xBDy");
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, u'\xDC00')), "\xEF\xBF\xBD");
    // A byte that is not valid UTF-8 becomes U+FFFD.
    EXPECT_EQ(utf8ToUtf16("a\xFF"), u"a\xFFFD");
}

TEST(Text, Utf16BytesInBothOrdersDropAnOddLastByte) {
    // false reads the bytes as little-endian, and the fifth byte, which has no partner, is
    // dropped; true reads them as big-endian.
    EXPECT_EQ(utf16BytesToUtf8(std::string("A\0\xE9\0X", 5), false), "A\xC3\xA9");
    EXPECT_EQ(utf16BytesToUtf8(std::string("\0A\0\xE9", 4), true), "A\xC3\xA9");
}

TEST(Text, Latin1AndRepairOfInvalidUtf8) {
    EXPECT_EQ(latin1ToUtf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_TRUE(isValidUtf8("caf\xC3\xA9"));
    const char* invalid[] = {"\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"};
    for (const char* s : invalid) {
        EXPECT_FALSE(isValidUtf8(s)) << s;
        // Each string is invalid in a different way, and the repair must turn every one into valid
        // UTF-8.
        EXPECT_TRUE(isValidUtf8(toValidUtf8(s))) << s;
    }
    // The lone byte is read as Latin-1 and becomes é, while the é that was already valid stays as
    // it is.
    EXPECT_EQ(toValidUtf8("caf\xE9 \xC3\xA9"), "caf\xC3\xA9 \xC3\xA9");
}

TEST(Text, CutNeverSplitsACharacter) {
    const std::string s = "ab\xC3\xA9\xE2\x82\xAC";  // a b é €
    struct Case {
        size_t max;
        std::string expected;
    } cases[] = {{0, ""},           {2, "ab"},         {3, "ab"}, {4, "ab\xC3\xA9"},
                 {5, "ab\xC3\xA9"}, {6, "ab\xC3\xA9"}, {7, s},    {100, s}};
    for (const auto& c : cases) EXPECT_EQ(cutUtf8(s, c.max), c.expected) << c.max;
    // Continuation bytes without a lead byte are cut one byte at a time.
    EXPECT_EQ(cutUtf8("a\x80\x80\x80\x80", 3), "a\x80\x80");  // stray bytes cut as bytes
}

TEST(Text, LowerCaseOfAsciiLatin1AndOtherScripts) {
    // × and ß come back unchanged.
    EXPECT_EQ(toLower("MP3 \xC3\x80\xC3\x89\xC3\x9E \xC3\x97 \xC3\x9F"),  // À É Þ × ß
              "mp3 \xC3\xA0\xC3\xA9\xC3\xBE \xC3\x97 \xC3\x9F");
    EXPECT_EQ(toLower("\xC5\x81\xC3\x93"
                      "D\xC5\xB9"),
              "\xC5\x82\xC3\xB3"
              "d\xC5\xBA");                                                      // ŁÓDŹ
    EXPECT_EQ(toLower("\xCE\xA3\xD0\x96\xD0\x81"), "\xCF\x83\xD0\xB6\xD1\x91");  // ΣЖЁ
    // A byte that is not valid UTF-8 passes through instead of being repaired or dropped.
    EXPECT_EQ(toLower("A\xFF"), "a\xFF");  // bytes that are not UTF-8 stay
    // toLowerAscii changes only ASCII letters and leaves the bytes of À alone.
    EXPECT_EQ(toLowerAscii("\xC3\x80Z"), "\xC3\x80z");
    EXPECT_TRUE(equalsIgnoreCase("Brand", "bRAND"));
    EXPECT_FALSE(equalsIgnoreCase("Brand", "Bran"));
}

TEST(Text, PathJoiningUsesOneSeparator) {
    EXPECT_EQ(joinPath("/", "name"), "/name");
    EXPECT_EQ(joinPath("/a", "b"), "/a/b");
    // A trailing separator on the first part and a leading one on the second collapse into one.
    EXPECT_EQ(joinPath("/a/", "/b"), "/a/b");
    // An empty first part gives the second part alone, with no separator in front.
    EXPECT_EQ(joinPath("", "b"), "b");
    EXPECT_EQ(withTrailingSeparator("/a"), "/a/");
    EXPECT_EQ(withTrailingSeparator("/a/"), "/a/");
    EXPECT_EQ(withTrailingSeparator("/"), "/");
}

}  // namespace
}  // namespace velloran::platform
