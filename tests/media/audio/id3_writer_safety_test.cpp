// The tag writer never loses audio and never changes what it was not asked
// to change: tags it does not fully understand are refused, files another
// program touched are left to it, owners and links are respected, and every
// frame it does not rewrite is copied byte for byte.
#include "media/audio/id3_frames.h"
#include "media/audio/id3_temporaries.h"
#include "media/audio/id3_writer.h"
#include "media/audio/mpeg_audio.h"
#include "media/support/media_fixtures.h"
#include "platform/file_replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velloran::media {
namespace {

using namespace test;
using namespace std::string_literals;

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

MediaInfo only(MediaText MediaInfo::*field, const char* value) {
    MediaInfo info;
    InitMediaInfo(&info);
    info.*field = value;
    return info;
}

std::string utf16Body(std::u16string_view s) {
    return utf16le(s, true);
}

class Id3WriterSafety : public ::testing::Test {
  protected:
    TempDir dir;
    std::string audio = mpegFrames(6);

    // Names in the test folder that are not `keep`.
    std::vector<std::string> strayFiles(const std::vector<std::string>& keep) {
        std::vector<std::string> stray;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            std::string name = e.path().filename().string();
            if (name == "root") continue;
            if (std::find(keep.begin(), keep.end(), name) == keep.end()) stray.push_back(name);
        }
        return stray;
    }

    int write(const MediaInfo& info, const std::string& path, unsigned fields,
              TagWriteReport& report, TagWriteFault fault = nullptr) {
        TagWriteRequest request;
        request.fields = fields;
        request.fault = std::move(fault);
        return WriteId3v2Tag(&info, path, request, &report);
    }
};

TEST_F(Id3WriterSafety, TagsNotFullyUnderstoodAreRefusedAndLeftByteIdentical) {
    const std::string frames = id3Frame(3, "TIT2", "\0Old"s);
    const std::string frames4 = id3Frame(4, "TIT2", "\0Old"s);
    auto tag = [](char version, char flags, const std::string& body) {
        return "ID3"s + version + '\0' + flags + synchsafe(uint32_t(body.size())) + body;
    };
    struct Case {
        const char* name;
        std::string head;
        TagWriteProblem problem;
    } cases[] = {
        // 0x10 is the 2.4 footer bit: taking it for one cut into the audio.
        {"2.3 sets 0x10", tag(3, 0x10, frames), TagWriteProblem::UnsupportedTag},
        {"2.3 sets 0x01", tag(3, 0x01, frames), TagWriteProblem::UnsupportedTag},
        {"2.4 sets 0x08", tag(4, 0x08, frames4), TagWriteProblem::UnsupportedTag},
        {"2.2 compressed", tag(2, 0x40, id3Frame(2, "TT2", "\0Old"s)),
         TagWriteProblem::UnsupportedTag},
        {"version 2.5", tag(5, 0, frames), TagWriteProblem::UnsupportedTag},
        {"2.3 extended header of size 7", tag(3, 0x40, be32(7) + "\0\0\0\0\0\0\0"s + frames),
         TagWriteProblem::UnsupportedTag},
        {"2.4 extended header with an unknown flag",
         tag(4, 0x40, synchsafe(6) + "\x01\x01"s + frames4), TagWriteProblem::UnsupportedTag},
        {"size not synchsafe", "ID3\x03\0\0\0\0\0\x80"s + frames, TagWriteProblem::DamagedTag},
        {"tag longer than the file", "ID3\x03\0\0\x7F\x7F\x7F\x7F"s, TagWriteProblem::DamagedTag},
        {"frame longer than the tag", tag(3, 0, "TIT2"s + be32(0x10000) + "\0\0\0x"s),
         TagWriteProblem::DamagedTag},
        {"2.4 frame size not synchsafe",
         tag(4, 0, "APIC"s + be32(0x80) + "\0\0"s + std::string(0x80, 'p')),
         TagWriteProblem::DamagedTag},
        {"bytes that are no frame", tag(3, 0, frames + "junk!\x01\x02\x03\x04\x05"s),
         TagWriteProblem::DamagedTag},
        {"2.4 footer that does not match", tag(4, 0x10, frames4) + "3DI\x04\0\0"s + synchsafe(1),
         TagWriteProblem::DamagedTag},
    };
    for (const Case& c : cases) {
        const std::string original = c.head + audio;
        const std::string path = dir.write("refused.mp3", original);
        MediaInfo info = only(&MediaInfo::title, "New");
        TagWriteReport report;
        EXPECT_EQ(write(info, path, kAllTagFields, report), 1) << c.name;
        EXPECT_EQ(report.problem, c.problem) << c.name;
        EXPECT_FALSE(report.reason.empty()) << c.name;
        EXPECT_EQ(readAll(path), original) << c.name;
        EXPECT_TRUE(strayFiles({"refused.mp3"}).empty()) << c.name;
    }
}

TEST_F(Id3WriterSafety, AFileReplacedOrChangedDuringTheWriteIsLeftToTheOtherProgram) {
    const std::string original = id3Tag(3, {id3Frame(3, "TIT2", "\0Old"s)}) + audio;
    const std::string theirs = "their new download" + mpegFrames(3);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> meddle;
        std::string expected;
    } cases[] = {
        {"replaced by a rename",
         [&](const std::string& path) {
             std::string other = dir.write("incoming.part", theirs);
             std::filesystem::rename(other, path);
         },
         theirs},
        {"appended to in place",
         [&](const std::string& path) {
             std::ofstream(path, std::ios::binary | std::ios::app) << "more";
         },
         original + "more"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write("busy.mp3", original);
        MediaInfo info = only(&MediaInfo::title, "Mine");
        TagWriteReport report;
        int code = write(info, path, kAllTagFields, report, [&](TagWriteStep step) {
            if (step == TagWriteStep::CopyAudio) c.meddle(path);
            return false;
        });
        EXPECT_EQ(code, 1) << c.name;
        EXPECT_EQ(report.problem, TagWriteProblem::FileChanged) << c.name;
        EXPECT_EQ(readAll(path), c.expected) << c.name;
        EXPECT_TRUE(strayFiles({"busy.mp3"}).empty()) << c.name;
    }
}

TEST_F(Id3WriterSafety, OwnerGroupAndModeAreKeptHardLinksRefusedSymbolicLinksFollowed) {
    const std::string original = id3Tag(3, {id3Frame(3, "TIT2", "\0Old"s)}) + audio;
    MediaInfo info = only(&MediaInfo::title, "New");
    TagWriteReport report;

    // A second name would keep the old tag after a replacement.
    std::string path = dir.write("linked.mp3", original);
    ASSERT_EQ(link(path.c_str(), dir.file("other-name.mp3").c_str()), 0);
    EXPECT_EQ(write(info, path, kAllTagFields, report), 1);
    EXPECT_EQ(report.problem, TagWriteProblem::SeveralLinks);
    EXPECT_NE(report.reason.find("2 names"), std::string::npos) << report.reason;
    EXPECT_EQ(readAll(path), original);
    EXPECT_EQ(readAll(dir.file("other-name.mp3")), original);

    // A symbolic link is written through and stays a link.
    path = dir.write("target.mp3", original);
    ASSERT_EQ(symlink(path.c_str(), dir.file("via-link.mp3").c_str()), 0);
    ASSERT_EQ(write(info, dir.file("via-link.mp3"), kAllTagFields, report), 0) << report.reason;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("via-link.mp3")));
    EXPECT_EQ(text(readBack(path).title), "New");

    if (geteuid() != 0) {
        GTEST_SKIP() << "owner and group of another user: needs root to set up";
    }
    path = dir.write("theirs.mp3", original);
    ASSERT_EQ(chown(path.c_str(), 4321, 4322), 0);
    ASSERT_EQ(chmod(path.c_str(), 02640), 0);
    ASSERT_EQ(write(info, path, kAllTagFields, report), 0) << report.reason;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(st.st_mode & 07777, 02640u);
    EXPECT_EQ(text(readBack(path).title), "New");

    // A user who may write the file but cannot give a copy its owner is
    // refused (as "nobody", in a child process).
    path = dir.write("shared.mp3", original);
    ASSERT_EQ(chown(path.c_str(), 4321, 4322), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        TagWriteReport childReport;
        int code = write(info, path, kAllTagFields, childReport);
        _exit(code == 1 && childReport.problem == TagWriteProblem::OwnerNotKept ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readAll(path), original);
}

TEST_F(Id3WriterSafety, UnsynchronisationFlagsDescribeTheFramesWritten) {
    const char* title = "new \xC3\xBF\xE2\x82\xAC";  // "new ÿ€"
    MediaInfo info = only(&MediaInfo::title, title);
    TagWriteReport report;

    // 2.3: the whole tag went through the scheme. The new tag is written
    // without it (flag cleared), the kept frame restored to its real bytes.
    const std::string priv = id3Frame(3, "PRIV", "me\0\xFF\xE0\xFF\x00z"s);
    const std::string frames = priv + id3Frame(3, "TIT2", "\0Old"s);
    const std::string scheme = id3::unsynchronised(frames);
    ASSERT_NE(scheme, frames);
    std::string path = dir.write(
        "u23.mp3", "ID3\x03\0\x80"s + synchsafe(uint32_t(scheme.size())) + scheme + audio);
    ASSERT_EQ(write(info, path, kTagTitle, report), 0) << report.reason;
    std::string tit2 = id3::makeFrame(3, id3::Field::Title, title);
    std::string body = priv + tit2;
    EXPECT_EQ(readAll(path), "ID3\x03\0\0"s + synchsafe(uint32_t(body.size())) + body + audio);
    EXPECT_EQ(text(readBack(path).title), title);

    // 2.4 with the header flag: every frame is unsynchronised, the new one
    // too, and it says so in its own flags.
    const std::string txxx = id3Frame(4, "TXXX", "\0k\0v"s);
    path = dir.write("u24.mp3", "ID3\x04\0\x80"s + synchsafe(uint32_t(txxx.size())) + txxx + audio);
    ASSERT_EQ(write(info, path, kTagTitle, report), 0) << report.reason;
    std::string newBody = "\x01\xFF\x00\xFE"s + "n\0e\0w\0 \0"s + "\xFF\x00\x00"s + "\xAC\x20"s;
    std::string newFrame = "TIT2"s + synchsafe(uint32_t(newBody.size())) + "\0\x02"s + newBody;
    body = txxx + newFrame;
    EXPECT_EQ(readAll(path), "ID3\x04\0\x80"s + synchsafe(uint32_t(body.size())) + body + audio);
    EXPECT_EQ(text(readBack(path).title), title);
}

TEST_F(Id3WriterSafety, CommentFramesCarryALanguageAndAMarkOnEveryString) {
    MediaInfo info = only(&MediaInfo::comment, "\xC3\xB1\xE2\x82\xAC");  // "ñ€"
    TagWriteReport report;
    std::string path = dir.write("plain.mp3", audio);
    ASSERT_EQ(write(info, path, kTagComment, report), 0) << report.reason;
    std::string body =
        "\x01"
        "eng\xFF\xFE\0\0"s +
        utf16Body(u"\u00F1\u20AC");
    std::string frame = "COMM"s + be32(uint32_t(body.size())) + "\0\0"s + body;
    EXPECT_EQ(readAll(path), "ID3\x03\0\0"s + synchsafe(uint32_t(frame.size())) + frame + audio);

    // The language of the comment replaced stays; a comment with a
    // description of its own (a player's note) is not the user's comment.
    const std::string note = id3Frame(3, "COMM", "\0engiTunNORM\0 0000 1111"s);
    const std::string old = id3Frame(3, "COMM", "\0deu\0alt"s);
    path = dir.write("noted.mp3", id3Tag(3, {note, old}) + audio);
    ASSERT_EQ(write(info, path, kTagComment, report), 0) << report.reason;
    body =
        "\x01"
        "deu\xFF\xFE\0\0"s +
        utf16Body(u"\u00F1\u20AC");
    frame = "COMM"s + be32(uint32_t(body.size())) + "\0\0"s + body;
    EXPECT_EQ(readAll(path), "ID3\x03\0\0"s + synchsafe(uint32_t(note.size() + frame.size())) +
                                 note + frame + audio);
    EXPECT_EQ(text(readBack(path).comment), "\xC3\xB1\xE2\x82\xAC");
}

TEST_F(Id3WriterSafety, FramesNotBeingChangedAreCopiedByteForByte) {
    const std::string artist = id3Frame(4, "TPE1",
                                        "\x03"
                                        "Explo\0ions\0nodejsftws"s);
    std::string future = "XYZW"s + synchsafe(5) + "\x60\x40"s + "\x01\x02\x03\x04\x05"s;
    const std::string genre = id3Frame(4, "TCON", "\0(17)"s);
    const std::string title = id3Frame(4, "TIT2", "\0Title"s);
    const std::string date = id3Frame(4, "TDRC",
                                      "\0"
                                      "2004-05-12"s);
    const std::string comment = id3Frame(4, "COMM", "\0fra\0Bien"s);
    const std::string original = id3Tag(4, {artist, future, genre, title, date, comment}) + audio;

    // Only the genre: every other frame stays as it was.
    std::string path = dir.write("multi.mp3", original);
    MediaInfo info = only(&MediaInfo::genre, "Jazz");
    TagWriteReport report;
    ASSERT_EQ(write(info, path, kTagGenre, report), 0) << report.reason;
    std::string body =
        artist + future + title + date + comment + id3::makeFrame(4, id3::Field::Genre, "Jazz");
    EXPECT_EQ(readAll(path), "ID3\x04\0\0"s + synchsafe(uint32_t(body.size())) + body + audio);

    // All six fields, each as the tag reads it now (as the metadata editor
    // hands them back): nothing changes at all.
    path = dir.write("same.mp3", original);
    MediaInfo now = readBack(path);
    ASSERT_EQ(text(now.artist), "Explo");
    ASSERT_EQ(text(now.genre), "Rock");
    ASSERT_EQ(text(now.year), "2004");
    ASSERT_EQ(WriteId3v2Tag(&now, path), 0);
    EXPECT_EQ(readAll(path), original);
}

TEST_F(Id3WriterSafety, TheYearGoesToTheYearFrameOfTheTagsOwnVersion) {
    struct Case {
        int version;
        std::vector<std::string> oldFrames;
        std::string expected;
    } cases[] = {
        {2,
         {id3Frame(2, "TYE",
                   "\0"
                   "1990"s)},
         "TYE\0\0\x05\0"
         "2010"s},
        {3,
         {id3Frame(3, "TYER",
                   "\0"
                   "1990"s)},
         "TYER"s + be32(5) +
             "\0\0\0"
             "2010"s},
        // 2.4 keeps its date in TDRC; a TYER another program left goes too.
        {4,
         {id3Frame(4, "TDRC",
                   "\0"
                   "2004-05-12"s),
          id3Frame(4, "TYER",
                   "\0"
                   "2004"s)},
         "TDRC"s + synchsafe(5) +
             "\0\0\0"
             "2010"s},
    };
    for (const Case& c : cases) {
        std::string path = dir.write("year.mp3", id3Tag(c.version, c.oldFrames) + audio);
        MediaInfo info = only(&MediaInfo::year, "2010");
        TagWriteReport report;
        ASSERT_EQ(write(info, path, kTagYear, report), 0) << c.version << report.reason;
        EXPECT_EQ(readAll(path), "ID3"s + char(c.version) + "\0\0"s +
                                     synchsafe(uint32_t(c.expected.size())) + c.expected + audio)
            << c.version;
        EXPECT_EQ(text(readBack(path).year), "2010") << c.version;
    }

    for (const char* year : {"", "201", "20101", "2O10", "-201", "May 2010"}) {
        EXPECT_FALSE(isId3Year(year)) << year;
    }
    EXPECT_TRUE(isId3Year("0999"));
    const std::string original = id3Tag(3, {}) + audio;
    std::string path = dir.write("bad-year.mp3", original);
    MediaInfo info = only(&MediaInfo::year, "May 2010");
    TagWriteReport report;
    EXPECT_EQ(write(info, path, kTagYear, report), -1);
    EXPECT_EQ(report.problem, TagWriteProblem::NotAYear);
    EXPECT_EQ(readAll(path), original);
}

TEST_F(Id3WriterSafety, TemporaryNamesAreRecognisedAndLeftOversRemoved) {
    EXPECT_EQ(tagTemporaryPath("/music/song.mp3", "Ab12Cd"),
              "/music/.song.mp3.Ab12Cd.velloran-tag");
    const std::string longName = std::string(250, 'n') + ".mp3";
    const std::string longTemp = tagTemporaryPath(longName, "Zz9Zz9");
    EXPECT_LE(longTemp.size(), 255u);
    EXPECT_TRUE(isTagWriterTemporary(longTemp));
    struct Case {
        const char* name;
        bool temporary;
    } names[] = {
        {".song.mp3.Ab12Cd.velloran-tag", true},
        {".a.x12345.velloran-tag", true},
        {"song.mp3.Ab12Cd.velloran-tag", false},
        {".song.mp3.Ab12C.velloran-tag", false},
        {".song.mp3.Ab-2Cd.velloran-tag", false},
        {".song.mp3Ab12Cd.velloran-tag", false},
        {"..Ab12Cd.velloran-tag", false},
        {".song.mp3.tmp-Ab12Cd", false},
        {"song.mp3", false},
        {".velloran-tag", false},
    };
    for (const Case& c : names) EXPECT_EQ(isTagWriterTemporary(c.name), c.temporary) << c.name;

    // A write killed while copying the audio leaves its temporary behind.
    const std::string original = id3Tag(3, {id3Frame(3, "TIT2", "\0Old"s)}) + audio;
    const std::string path = dir.write("killed.mp3", original);
    auto killedWrite = [&](std::vector<std::string> keep) {
        pid_t child = fork();
        if (child == 0) {
            MediaInfo info = only(&MediaInfo::title, "Half");
            TagWriteRequest request;
            request.fault = [](TagWriteStep step) {
                if (step == TagWriteStep::CopyAudio) _exit(0);
                return false;
            };
            WriteId3v2Tag(&info, path, request);
            _exit(1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        keep.push_back("killed.mp3");
        std::vector<std::string> stray = strayFiles(keep);
        EXPECT_EQ(stray.size(), 1u);
        return stray.empty() ? std::string() : stray[0];
    };
    std::string left = killedWrite({});
    EXPECT_TRUE(isTagWriterTemporary(left)) << left;
    EXPECT_EQ(readAll(path), original);

    // One still being written (held locked) is never taken for a left-over.
    platform::LockedNewFile live;
    ASSERT_TRUE(live.create(dir.file(".other.mp3.Qq1Qq1.velloran-tag")));
    // The page start finds it through the record of writes.
    EXPECT_EQ(removeStaleTagTemporaries(), 1);
    EXPECT_EQ(strayFiles({"killed.mp3"}),
              std::vector<std::string>{".other.mp3.Qq1Qq1.velloran-tag"});
    EXPECT_TRUE(std::filesystem::is_empty(tagWriteRecordFolder()));

    // The next write in the folder removes one too.
    left = killedWrite({".other.mp3.Qq1Qq1.velloran-tag"});
    MediaInfo info = only(&MediaInfo::title, "Whole");
    ASSERT_EQ(WriteId3v2Tag(&info, path), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file(left)));
    EXPECT_TRUE(std::filesystem::exists(live.path()));
    EXPECT_EQ(text(readBack(path).title), "Whole");
}

}  // namespace
}  // namespace velloran::media
