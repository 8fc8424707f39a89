/*
 * Checks the media record's contract: what InitMediaInfo fills in, how GetMediaNumber and
 * GetMediaString match keys in any letter case, what they give for unknown keys, wrong-kind keys
 * and a null record, and what FreeMediaInfo leaves behind.
 */
#include "media/media_info.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velloran::media {
namespace {

TEST(MediaRecord, InitialStateAndLookupsByKey) {
    MediaInfo info;
    ASSERT_EQ(InitMediaInfo(&info), kParseOk);
    EXPECT_EQ(info.signatureFound, 'N');
    EXPECT_EQ(info.formatName, "UNKNOWN");
    // Every info.exif write below goes through this block, so its absence stops the test.
    ASSERT_NE(info.exif, nullptr);
    // Flag fields come back as their character code, so FLASH reads 'N' (78).
    EXPECT_EQ(GetMediaNumber(&info, "FLASH"), 'N');
    // Unset EXIF text reads as an empty string, while an unset optional string such as TITLE reads
    // as nullptr.
    EXPECT_STREQ(GetMediaString(&info, "DATETIME"), "");
    EXPECT_STREQ(GetMediaString(&info, "EXIFVERSION"), "");
    EXPECT_EQ(GetMediaString(&info, "TITLE"), nullptr);

    info.width = 640;
    info.bitrate = 128;
    info.fps = 29.97;
    info.lengthSeconds = -1;
    info.exif->fNumber = {28, 10};
    info.exif->shutterSpeed = {-1, 4};
    info.exif->iso = 200;
    info.title = "Song";
    info.year = "1999";
    info.exif->make = "Maker";
    EXPECT_EQ(GetMediaNumber(&info, "width"), 640);
    EXPECT_EQ(GetMediaNumber(&info, "BitRate"), 128);
    EXPECT_DOUBLE_EQ(GetMediaNumber(&info, "FPS"), 29.97);
    EXPECT_EQ(GetMediaNumber(&info, "LENGTHPS"), -1);
    // Rationals come back as numerator over denominator: 28/10 is 2.8 and -1/4 is -0.25.
    EXPECT_DOUBLE_EQ(GetMediaNumber(&info, "FNUMBER"), 2.8);
    EXPECT_DOUBLE_EQ(GetMediaNumber(&info, "SHUTTERSPEED"), -0.25);
    EXPECT_EQ(GetMediaNumber(&info, "ISO"), 200);
    EXPECT_TRUE(std::isnan(GetMediaNumber(&info, "ZOOM")));  // 0/0
    EXPECT_STREQ(GetMediaString(&info, "title"), "Song");
    EXPECT_STREQ(GetMediaString(&info, "YEAR"), "1999");
    EXPECT_STREQ(GetMediaString(&info, "make"), "Maker");

    // A wrong-kind or unknown key gives -1 for numbers and nullptr for strings.
    EXPECT_EQ(GetMediaNumber(&info, "TITLE"), -1);
    EXPECT_EQ(GetMediaNumber(&info, ""), -1);
    EXPECT_EQ(GetMediaString(&info, "WIDTH"), nullptr);
    EXPECT_EQ(GetMediaString(&info, "TITLES"), nullptr);
    EXPECT_EQ(GetMediaNumber(nullptr, "WIDTH"), -1);

    FreeMediaInfo(&info);
    EXPECT_EQ(info.title, std::nullopt);
    EXPECT_EQ(info.exif, nullptr);
    // With the EXIF block gone, its string keys read nullptr rather than empty.
    EXPECT_EQ(GetMediaString(&info, "DATETIME"), nullptr);
}

TEST(MediaRecord, KeyListsMatchTheLookups) {
    MediaInfo info;
    InitMediaInfo(&info);
    for (const char* key : kMediaNumberKeys) EXPECT_NE(GetMediaNumber(&info, key), -1) << key;
    info.album = info.audioCodec = info.videoCodec = info.channelType = info.screenRatio =
        info.artist = info.genre = info.title = info.author = info.year = info.comment = "x";
    info.exif->make = info.exif->model = "x";
    for (const char* key : kMediaStringKeys) EXPECT_NE(GetMediaString(&info, key), nullptr) << key;
}

TEST(MediaRecord, TextIsAlwaysValidUtf8AndFormatNameFitsItsField) {
    MediaInfo info;
    InitMediaInfo(&info);
    setMediaText(info.title, "A\xFF");
    EXPECT_EQ(*info.title, "A\xC3\xBF");
    // The 18-character name is cut to 11 characters.
    setFormatName(&info, "MUCH-TOO-LONG-NAME");
    EXPECT_EQ(info.formatName.size(), 11u);
}

}  // namespace
}  // namespace velloran::media
