#include "app/scan_type_list.h"
#include "catalogue/scan/classification.h"
#include "catalogue/scan/jpg_playlist.h"
#include "catalogue/scan/scanner.h"

#include <gtest/gtest.h>

namespace velloran::catalogue::scan {
namespace {

TEST(Classification, ExtensionsByKindIgnoringCase) {
    struct Case {
        const char* name;
        FileKind kind;
    } cases[] = {
        {"song.MP3", FileKind::AudioTagged}, {"a.wma", FileKind::AudioTagged},
        {"clip.Mp4", FileKind::Video},       {"x.mpeg2", FileKind::Video},
        {"x.DAT", FileKind::Video},          {"x.asx", FileKind::Video},
        {"list.m3u", FileKind::AudioByName}, {"list.PLS", FileKind::AudioByName},
        {"a.aiff", FileKind::AudioByName},   {"a.rmp", FileKind::AudioByName},
        {"p.JPEG", FileKind::Picture},       {"p.j2k", FileKind::Picture},
        {"notes.txt", FileKind::None},       {"noextension", FileKind::None},
        {"archive.mp3.gz", FileKind::None},  {"trailingdot.", FileKind::None},
        {"p.jpeg2000", FileKind::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classifyExtension(fileExtension(c.name)), c.kind) << c.name;
    }
    EXPECT_TRUE(isPlaylistExtension(".M3U"));
    EXPECT_FALSE(isPlaylistExtension(".mp3"));
    // The picture list takes ".jpeg2000" although no row is written for it.
    EXPECT_TRUE(isPicturePlaylistExtension(".jpeg2000"));
    EXPECT_TRUE(isPicturePlaylistExtension(".JPG"));
    EXPECT_FALSE(isPicturePlaylistExtension(".txt"));
}

TEST(Classification, ScanTypeListIsASubstringTest) {
    const auto& defaults = app::defaultScanTypes();
    EXPECT_TRUE(typeListAllows(defaults, ".MP3"));
    EXPECT_TRUE(typeListAllows(defaults, ".m2v"));
    // In the classification table, but in no default entry.
    EXPECT_FALSE(typeListAllows(defaults, ".rmp"));
    EXPECT_FALSE(typeListAllows(defaults, ".asx"));
    EXPECT_FALSE(typeListAllows(defaults, ".wmv"));
    // Descriptive text takes part: "audio" occurs in "(lpcm audio)".
    EXPECT_TRUE(typeListAllows(defaults, ".audio"));
    EXPECT_FALSE(typeListAllows({}, ".mp3"));
}

TEST(Classification, TitlesAreLowerCaseAndCutFrom80Characters) {
    EXPECT_EQ(fileTitle("Clip.Mp4"), "clip.mp4");
    std::string n79 = std::string(75, 'A') + ".mp4";
    EXPECT_EQ(fileTitle(n79), std::string(75, 'a') + ".mp4");
    std::string n80 = std::string(76, 'B') + ".mp4";
    EXPECT_EQ(fileTitle(n80), std::string(76, 'b') + ".m");
    // Characters, not bytes: 80 two-byte letters give 78 of them.
    std::string wide;
    for (int i = 0; i < 80; ++i) wide += "\xC3\x89";  // É
    std::string expected;
    for (int i = 0; i < 78; ++i) expected += "\xC3\xA9";  // é
    EXPECT_EQ(fileTitle(wide), expected);
}

TEST(JpgPlaylist, EntryBytesAreUtf16WithTextModeLineEnds) {
    EXPECT_EQ(jpgPlaylistEntry("a.jpg"), std::string("a\0.\0j\0p\0g\0\r\n\0", 13));
    // U+010A has the low byte 0x0A, which gains a carriage return like the
    // line end does.
    EXPECT_EQ(jpgPlaylistEntry("\xC4\x8A.jpg"), std::string("\r\n\x01.\0j\0p\0g\0\r\n\0", 14));
}

TEST(Scanner, LastComponentOfAFolder) {
    EXPECT_EQ(lastComponent("/media/Music/"), "Music");
    EXPECT_EQ(lastComponent("/media/Music"), "Music");
    EXPECT_EQ(lastComponent("/Music/"), "Music");
    EXPECT_EQ(lastComponent("/"), "");
}

}  // namespace
}  // namespace velloran::catalogue::scan
