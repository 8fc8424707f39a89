/*
 * Tests the media files texts read from a language file. The subtitle extension table starts from
 * built-in entries ("srt", "lrc", then empty). A count key in [MediaFiles] decides how many
 * numbered keys are read into the table. Container names and column titles come from their own
 * sections: the fallback text stands for a missing key, and long titles are shortened.
 */
#include "app/media_files_texts.h"

#include <gtest/gtest.h>

#include "app/configuration.h"
#include "app/support/program_folder.h"

namespace velloran::app {
namespace {

using testing::ProgramFolderTest;
using MediaFilesTextsTest = ProgramFolderTest;

// expected holds the first four table entries after reading each [MediaFiles] body.
TEST_F(MediaFilesTextsTest, SubtitleExtensionsFromTheLanguageFile) {
    struct Case {
        const char* section;  // the [MediaFiles] lines
        std::array<const char*, 4> expected;
    } cases[] = {
        // Missing count: the fallback text has no digits, so it counts as 0.
        {"", {"", "", "", ""}},
        {"Video_Subtilte_Ext_Num=0\n", {"", "", "", ""}},
        {"Video_Subtilte_Ext_Num=-3\n", {"srt", "lrc", "", ""}},
        // n = 1 replaces the first entry only; the second stays "lrc".
        {"Video_Subtilte_Ext_Num=1\nVideo_Subtilte_Ext_001=sub\n", {"sub", "lrc", "", ""}},
        {"Video_Subtilte_Ext_Num= +3x\nVideo_Subtilte_Ext_001=a\nVideo_Subtilte_Ext_002=b\n"
         "Video_Subtilte_Ext_003=c\n",
         {"a", "b", "c", ""}},
        // A value too long for an entry, or a missing numbered key, is
        // skipped: the entry keeps its earlier value.
        {"Video_Subtilte_Ext_Num=3\nVideo_Subtilte_Ext_001=abcdefghijklmnop\n"
         "Video_Subtilte_Ext_003=abcdefghijklmno\n",
         {"srt", "lrc", "abcdefghijklmno", ""}},
    };
    const auto file = folder() / "lang.ini";
    // Traced from the cases: " +3x" reads as 3, since leading space and sign are accepted and
    // trailing letters are ignored; -3 leaves the built-in entries. A 15-letter value is stored,
    // while a 16-letter one is skipped.
    for (const Case& c : cases) {
        writeText(file, std::string("[MediaFiles]\n") + c.section);
        const MediaFilesTexts texts = readMediaFilesTexts(file.string());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(texts.subtitleExtensions[i], c.expected[i]) << c.section << " entry " << i;
        }
    }
}

// A count of 99 with 25 numbered keys fills only the table's 20 entries: the first is e1 and the
// last is e20.
TEST_F(MediaFilesTextsTest, CountAboveTheTableIsTheTable) {
    std::string lines = "[MediaFiles]\nVideo_Subtilte_Ext_Num=99\n";
    for (int i = 1; i <= 25; ++i) {
        char line[64];
        // %03d gives the three-digit key numbers 001 to 025 that the reader looks up.
        std::snprintf(line, sizeof line, "Video_Subtilte_Ext_%03d=e%d\n", i, i);
        lines += line;
    }
    writeText(folder() / "lang.ini", lines);
    const MediaFilesTexts texts = readMediaFilesTexts((folder() / "lang.ini").string());
    EXPECT_EQ(texts.subtitleExtensions.front(), "e1");
    EXPECT_EQ(texts.subtitleExtensions.back(), "e20");
}

TEST_F(MediaFilesTextsTest, MissingKeysReadTheFallbackAndLongTitlesAreCut) {
    writeText(folder() / "language" / "language_configure0.ini",
              "[VararAderavTitle]\nMusic_Root=Musik\n[MetaDataListTitle]\nAudio_Genre=" +
                  std::string(300, 'g') + "\n");
    computeConfigurationPaths();
    // Must follow computeConfigurationPaths so that it reads the language file just written into
    // the folder.
    loadMediaFilesTexts();
    const auto texts = mediaFilesTexts();
    EXPECT_EQ(texts->container(Container::MusicRoot), "Musik");
    EXPECT_EQ(texts->container(Container::MovieRoot), "Can't find this string");
    // A 300-character title comes back as its first 279 characters.
    EXPECT_EQ(texts->audioColumns[1], std::string(279, 'g'));
    EXPECT_EQ(texts->audioColumns[0], "Can't find this string");
}

}  // namespace
}  // namespace velloran::app
