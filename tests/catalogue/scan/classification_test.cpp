/*
 * Checks the scan's naming rules: which extension gives which file kind, why an entry is left out
 * of the catalogue, how titles are made from names, the bytes of a picture playlist entry and the
 * last component of a folder path. Each test runs a table of cases through one function and tags
 * any failure with the name.
 */
#include "app/scan_type_list.h"
#include "catalogue/scan/catalogue_rule.h"
#include "catalogue/scan/classification.h"
#include "catalogue/scan/jpg_playlist.h"
#include "catalogue/scan/scanner.h"

#include <gtest/gtest.h>

namespace velloran::catalogue::scan {
namespace {

// Matching ignores case and looks at the last extension only: "archive.mp3.gz" counts as ".gz",
// and a name ending in a dot, or with no dot, has no kind.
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
    // These take the extension with its leading dot.
    EXPECT_TRUE(isPlaylistExtension(".M3U"));
    EXPECT_FALSE(isPlaylistExtension(".mp3"));
    // The picture list takes ".jpeg2000" although no row is written for it.
    EXPECT_TRUE(isPicturePlaylistExtension(".jpeg2000"));
    EXPECT_TRUE(isPicturePlaylistExtension(".JPG"));
    EXPECT_FALSE(isPicturePlaylistExtension(".txt"));
}

TEST(Classification, OneRuleForWhatIsCatalogued) {
    const auto& defaults = app::defaultScanTypes();
    // A copy of the defaults with the wmv entry added, showing that a type missing only from the
    // list is let through once it is listed.
    auto withWmv = defaults;
    withWmv.push_back(app::kWmvScanType);
    struct Case {
        const char* name;
        bool directory;
        const app::ScanTypeEntries& types;
        LeftOut expected;
    } cases[] = {
        {"song.MP3", false, defaults, LeftOut::No},
        {"clip.m2v", false, defaults, LeftOut::No},
        // In the classification table, but in no default entry.
        {"a.rmp", false, defaults, LeftOut::TypeNotListed},
        {"a.asx", false, defaults, LeftOut::TypeNotListed},
        {"a.wmv", false, defaults, LeftOut::TypeNotListed},
        {"a.WMV", false, withWmv, LeftOut::No},
        // Descriptive text takes part in the substring test, the table decides.
        {"x.audio", false, defaults, LeftOut::NotMedia},
        {"noextension", false, defaults, LeftOut::NotMedia},
        {"trailingdot.", false, defaults, LeftOut::NotMedia},
        {"notes.txt", false, defaults, LeftOut::TypeNotListed},
        {"song.mp3", false, {}, LeftOut::TypeNotListed},
        {".dot.jpg", false, defaults, LeftOut::Hidden},
        {".hidden", true, defaults, LeftOut::Hidden},
        {"caf\xE9.mp3", false, defaults, LeftOut::NotUtf8},
        {"caf\xE9", true, defaults, LeftOut::NotUtf8},
        {"Album.2020", true, defaults, LeftOut::No},
        // The tag writer's copy of a song, whatever the type list holds.
        {".song.mp3.Ab12Cd.velloran-tag", false, defaults, LeftOut::WriterTemporary},
    };
    // hidden is set from a leading dot, so ".dot.jpg" is left out as Hidden though jpg is listed;
    // a lone 0xE9 byte is no valid UTF-8 for files and folders alike, and a folder such as
    // "Album.2020" is not judged by its extension.
    for (const auto& c : cases) {
        platform::DirEntry entry;
        entry.name = c.name;
        entry.isDirectory = c.directory;
        entry.hidden = c.name[0] == '.';
        EXPECT_EQ(leftOut({"/m/", "/m/"}, entry, c.types), c.expected) << c.name;
    }
    // The watcher asks by name alone.
    const std::string copy = ".song.mp3.Ab12Cd.velloran-tag";
    EXPECT_EQ(fileTypeLeftOut(withWmv, copy), LeftOut::WriterTemporary);
    // Even a type list naming the "velloran-tag" extension does not let the tag writer's copy in.
    EXPECT_EQ(fileTypeLeftOut({"velloran-tag"}, copy), LeftOut::WriterTemporary);
}

TEST(Classification, TitlesAreLowerCaseAndCutFrom80Characters) {
    EXPECT_EQ(fileTitle("Clip.Mp4"), "clip.mp4");
    std::string n79 = std::string(75, 'A') + ".mp4";
    // 79 characters stay whole; 80 are cut to 78, so 76 letters plus ".mp4" keep the letters and
    // ".m".
    EXPECT_EQ(fileTitle(n79), std::string(75, 'a') + ".mp4");
    std::string n80 = std::string(76, 'B') + ".mp4";
    EXPECT_EQ(fileTitle(n80), std::string(76, 'b') + ".m");
    // Characters, not bytes: 80 two-byte letters give 78 of them.
    std::string wide;
    // Counted in characters: these 160 bytes are 80 characters, cut to 78 two-byte ones, and
    // lowering also works on É.
    for (int i = 0; i < 80; ++i) wide += "\xC3\x89";  // É
    std::string expected;
    for (int i = 0; i < 78; ++i) expected += "\xC3\xA9";  // é
    EXPECT_EQ(fileTitle(wide), expected);
}

TEST(JpgPlaylist, EntryBytesAreUtf16WithTextModeLineEnds) {
    // Each character becomes two UTF-16LE bytes, and the line end is LF 0x0A 0x00 with a CR put
    // before the 0x0A: 5 × 2 + 3 = 13 bytes.
    EXPECT_EQ(jpgPlaylistEntry("a.jpg"), std::string("a\0.\0j\0p\0g\0\r\n\0", 13));
    // U+010A has the low byte 0x0A, which gains a carriage return like the
    // line end does.
    EXPECT_EQ(jpgPlaylistEntry("\xC4\x8A.jpg"), std::string("\r\n\x01.\0j\0p\0g\0\r\n\0", 14));
}

TEST(Scanner, LastComponentOfAFolder) {
    // A trailing separator is optional, and the root folder gives an empty name.
    EXPECT_EQ(lastComponent("/media/Music/"), "Music");
    EXPECT_EQ(lastComponent("/media/Music"), "Music");
    EXPECT_EQ(lastComponent("/Music/"), "Music");
    EXPECT_EQ(lastComponent("/"), "");
}

}  // namespace
}  // namespace velloran::catalogue::scan
