#include "media/audio/id3_writer.h"
#include "media/audio/mpeg_audio.h"
#include "media/support/media_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace velloran::media {
namespace {

using namespace test;
using namespace std::string_literals;

MediaInfo tags(const char* title, const char* artist, const char* album, const char* genre,
               const char* comment, const char* year) {
    MediaInfo info;
    InitMediaInfo(&info);
    auto set = [](MediaText& f, const char* v) {
        if (v) f = v;
    };
    set(info.title, title);
    set(info.artist, artist);
    set(info.album, album);
    set(info.genre, genre);
    set(info.comment, comment);
    set(info.year, year);
    return info;
}

MediaInfo readBack(const std::string& path) {
    MediaInfo info;
    InitMediaInfo(&info);
    MediaFile file;
    EXPECT_TRUE(file.open(path));
    EXPECT_EQ(ParseMpegAudio(&info, &file, 0), kParseOk);
    return info;
}

std::string text(const MediaText& t) {
    return t ? *t : "<absent>";
}

class Id3Writer : public ::testing::Test {
  protected:
    TempDir dir;
    std::string audio = mpegFrames(6);
};

TEST_F(Id3Writer, FileWithoutTagGrowsByExactlyTheNewTag) {
    std::string path = dir.write("plain.mp3", audio);
    MediaInfo info = tags("Title", "Artist", nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(WriteId3v2Tag(&info, path), 0);
    std::string after = readAll(path);
    std::string frames;
    uint64_t end = WriteId3v2Frames(frames, 10, &info, 3);
    EXPECT_EQ(end, 10 + (10 + 6) + (10 + 7));
    ASSERT_EQ(after.size(), audio.size() + end);
    EXPECT_EQ(after.substr(0, 10), "ID3\x03\x00\x00"s + synchsafe(uint32_t(end - 10)));
    EXPECT_EQ(after.substr(10, frames.size()), frames);
    EXPECT_EQ(after.substr(size_t(end)), audio);
    // The frame layout: id, size, flags, encoding 0, text.
    EXPECT_EQ(frames.substr(0, 17), "TPE1"s + be32(7) + "\0\0\0"s + "Artist");

    MediaInfo back = readBack(path);
    EXPECT_EQ(text(back.title), "Title");
    EXPECT_EQ(text(back.artist), "Artist");
    EXPECT_EQ(text(back.album), "<absent>");
}

TEST_F(Id3Writer, KeepsOtherFramesReplacesManagedOnesAndDropsPadding) {
    std::string picture = id3Frame(3, "APIC", "\0image/png\0\x03\0PNGDATA"s);
    std::string year = id3Frame(3, "TYER",
                                "\0"
                                "1990"s);
    std::string old = id3Tag(
        3, {id3Frame(3, "TIT2", "\0Old title"s), picture, year, id3Frame(3, "COMM", "\0eng\0c"s)},
        500);
    std::string path = dir.write("tagged.mp3", old + audio);
    MediaInfo info = tags("New", nullptr, "Album", "Rock", "nice", nullptr);
    ASSERT_EQ(WriteId3v2Tag(&info, path), 0);
    std::string after = readAll(path);

    // The frames not being written stay byte for byte, the year among them.
    std::string frames;
    uint64_t end = WriteId3v2Frames(frames, 10 + picture.size() + year.size(), &info, 3);
    ASSERT_EQ(after.size(), end + audio.size());  // no padding left
    EXPECT_EQ(after.substr(10, picture.size() + year.size()), picture + year);
    EXPECT_EQ(after.substr(size_t(end)), audio);

    MediaInfo back = readBack(path);
    EXPECT_EQ(text(back.title), "New");
    EXPECT_EQ(text(back.album), "Album");
    EXPECT_EQ(text(back.genre), "Rock");
    EXPECT_EQ(text(back.comment), "nice");
    EXPECT_EQ(text(back.year), "1990");
}

TEST_F(Id3Writer, LeadingId3v1BlockIsReplacedAndTrailingOneTravelsAlong) {
    std::string v1 = id3v1("T", "A", "B", "2000", "C", 1);
    std::string path = dir.write("lead.mp3", v1 + audio);
    MediaInfo info = tags("Fresh", nullptr, nullptr, nullptr, nullptr, "2020");
    ASSERT_EQ(WriteId3v2Tag(&info, path), 0);
    std::string after = readAll(path);
    // The fields the write leaves alone move from the block into the tag.
    MediaInfo carried = tags("Fresh", "A", "B", "Classic Rock", "C", "2020");
    std::string frames;
    uint64_t end = WriteId3v2Frames(frames, 10, &carried, 3);
    EXPECT_EQ(after, "ID3\x03\0\0"s + synchsafe(uint32_t(end - 10)) + frames + audio);

    std::string trailing = id3v1("Tail", "", "", "", "", 2);
    path = dir.write("tail.mp3", audio + trailing);
    ASSERT_EQ(WriteId3v2Tag(&info, path), 0);
    after = readAll(path);
    frames.clear();
    end = WriteId3v2Frames(frames, 10, &info, 3);
    EXPECT_EQ(after.substr(size_t(end)), audio + trailing);
}

TEST_F(Id3Writer, Version22TagKeepsItsVersionAndItsOtherFrames) {
    std::string picture = id3Frame(2, "PIC", "\0PNG\x03\0DATA"s);
    std::string old = id3Tag(2, {id3Frame(2, "TT2", "\0Old"s), picture}, 30);
    std::string path = dir.write("v22.mp3", old + audio);
    MediaInfo info = tags("New", nullptr, nullptr, nullptr, nullptr, "1999");
    ASSERT_EQ(WriteId3v2Tag(&info, path), 0);
    std::string after = readAll(path);
    std::string frames = picture + "TT2\0\0\x04\0New"s +
                         "TYE\0\0\x05\0"
                         "1999"s;
    EXPECT_EQ(after, "ID3\x02\0\0"s + synchsafe(uint32_t(frames.size())) + frames + audio);
    EXPECT_EQ(text(readBack(path).title), "New");
    EXPECT_EQ(text(readBack(path).year), "1999");
}

TEST_F(Id3Writer, Version24KeepsItsVersionSynchsafeSizesAndFooter) {
    std::string body = id3Frame(4, "TXXX", "\0k\0v"s);
    std::string old = "ID3\x04\x00\x10"s + synchsafe(uint32_t(body.size())) + body +
                      "3DI\x04\x00\x10"s + synchsafe(uint32_t(body.size()));
    std::string path = dir.write("v24.mp3", old + audio);
    MediaInfo info =
        tags(std::string(200, 't').c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(WriteId3v2Tag(&info, path), 0);
    std::string after = readAll(path);
    uint32_t frameSize = 201;  // encoding byte and text: synchsafe 0x01 0x49
    std::string expectedFrame = "TIT2"s + synchsafe(frameSize) + "\0\0\0"s + std::string(200, 't');
    size_t tagEnd = 10 + body.size() + expectedFrame.size();
    EXPECT_EQ(after.substr(0, 10), "ID3\x04\x00\x10"s + synchsafe(uint32_t(tagEnd - 10)));
    EXPECT_EQ(after.substr(10 + body.size(), expectedFrame.size()), expectedFrame);
    EXPECT_EQ(after.substr(tagEnd, 10), "3DI\x04\x00\x10"s + synchsafe(uint32_t(tagEnd - 10)));
    EXPECT_EQ(after.substr(tagEnd + 10), audio);
    EXPECT_EQ(text(readBack(path).title), std::string(200, 't'));
}

TEST_F(Id3Writer, TextLatin1CannotHoldIsWrittenAsUtf16AndReadsBackExactly) {
    std::string path = dir.write("u.mp3", audio);
    const char* title = "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5";  // CJK and an emoji
    const char* artist = "Bj\xC3\xB6rk";                              // Latin-1 holds it
    MediaInfo info =
        tags(title, artist, nullptr, "Rock (live)", "\xE2\x82\xAC 5\nline two", nullptr);
    ASSERT_EQ(WriteId3v2Tag(&info, path), 0);
    std::string after = readAll(path);
    EXPECT_NE(after.find("TPE1"s + be32(6) + "\0\0\0Bj\xF6rk"s), std::string::npos);
    EXPECT_NE(after.find("TIT2"s + be32(1 + 2 + 2 * 5) + "\0\0\x01\xFF\xFE"s), std::string::npos);
    MediaInfo back = readBack(path);
    EXPECT_EQ(text(back.title), title);
    EXPECT_EQ(text(back.artist), artist);
    EXPECT_EQ(text(back.comment), "\xE2\x82\xAC 5\nline two");
    EXPECT_EQ(text(back.genre), "Rock (live)");
}

TEST_F(Id3Writer, FailureAtAnyStepLeavesTheOriginalByteIdentical) {
    std::string original = id3Tag(3, {id3Frame(3, "TIT2", "\0Keep"s)}, 20) + audio;
    std::string path = dir.write("safe.mp3", original);
    chmod(path.c_str(), 0640);
    MediaInfo info = tags("Changed", "X", "Y", "Z", "C", "2000");
    for (TagWriteStep step :
         {TagWriteStep::OpenSource, TagWriteStep::ReadHead, TagWriteStep::CreateTemp,
          TagWriteStep::WriteTag, TagWriteStep::CopyAudio, TagWriteStep::Commit}) {
        int code = WriteId3v2Tag(&info, path, [&](TagWriteStep s) { return s == step; });
        EXPECT_NE(code, 0) << int(step);
        EXPECT_EQ(readAll(path), original) << int(step);
        size_t entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            entries += e.is_regular_file();
        }
        EXPECT_EQ(entries, 1u) << "no temporary file left behind at step " << int(step);
    }
    ASSERT_EQ(WriteId3v2Tag(&info, path), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(text(readBack(path).title), "Changed");
}

TEST_F(Id3Writer, MissingFileAndNullRecord) {
    MediaInfo info = tags("T", nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(WriteId3v2Tag(&info, dir.file("missing.mp3")), -1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.mp3")));
    std::string path = dir.write("x.mp3", audio);
    EXPECT_EQ(WriteId3v2Tag(nullptr, path), -1);
    EXPECT_EQ(readAll(path), audio);
}

}  // namespace
}  // namespace velloran::media
