#include "browser/subtitles.h"

#include "app/media_files_texts.h"
#include "support/browser_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace velloran::browser {
namespace {

namespace fs = std::filesystem;
using testing::writeBytes;

class SubtitleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/velloran-subtitle-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The extension table read from a language file with this [MediaFiles] body.
    std::array<std::string, 20> table(const std::string& mediaFiles) {
        const std::string file = dir_ + "/language.ini";
        writeBytes(file, "[MediaFiles]\n" + mediaFiles);
        return app::readMediaFilesTexts(file).subtitleExtensions;
    }
    std::string dir_;
};

TEST_F(SubtitleTest, ExtensionCountFromTheLanguageFile) {
    // 0 and a missing key empty both defaults.
    EXPECT_EQ(table("Video_Subtilte_Ext_Num=0\n")[0], "");
    EXPECT_EQ(table("Tag_Name=x\n")[1], "");
    // 1 replaces the first entry only; "lrc" stays.
    auto one = table("Video_Subtilte_Ext_Num=1\nVideo_Subtilte_Ext_001=sub\n");
    EXPECT_EQ(one[0], "sub");
    EXPECT_EQ(one[1], "lrc");
    EXPECT_EQ(one[2], "");
    // 25 is taken as 20.
    std::string keys = "Video_Subtilte_Ext_Num=25\n";
    for (int i = 1; i <= 25; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "Video_Subtilte_Ext_%03d=e%d\n", i, i);
        keys += line;
    }
    auto many = table(keys);
    EXPECT_EQ(many[19], "e20");
    EXPECT_EQ(many[0], "e1");
}

TEST_F(SubtitleTest, TextOfTheFilesBesideTheVideo) {
    const std::string film = dir_ + "/film.avi";
    const std::array<std::string, 20> defaults = {"srt", "lrc"};
    EXPECT_EQ(subtitleText(defaults, film), "<N/A>");
    writeBytes(dir_ + "/film.lrc", "x");
    EXPECT_EQ(subtitleText(defaults, film), "LRC");
    writeBytes(dir_ + "/film.srt", "x");
    EXPECT_EQ(subtitleText(defaults, film), "SRT LRC");
    // The table ends at its first empty entry.
    const std::array<std::string, 20> gap = {"", "lrc"};
    EXPECT_EQ(subtitleText(gap, film), "<N/A>");
    EXPECT_EQ(subtitleText(table("Video_Subtilte_Ext_Num=0\n"), film), "<N/A>");
    // A path without a "." has no subtitle text at all.
    EXPECT_EQ(subtitleText(defaults, dir_ + "/noextension"), "");
}

}  // namespace
}  // namespace velloran::browser
