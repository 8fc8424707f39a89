/*
 * Tests the two halves of editing song tags from a table row. MetadataEdit finds the tag columns
 * by their titles and turns edited texts into a TagChange holding only the changed fields.
 * writeTags then applies that change to an MP3 file, called directly or through TagWriteTask,
 * which reports back through a callback. The MP3 helpers build an ID3v2.3 tag by hand, so the
 * tests can find its frames byte for byte after a write and read the tags back with the MPEG audio
 * parser.
 */
#include "browser/metadata_edit.h"
#include "browser/tag_write_task.h"

#include "app/configuration.h"
#include "media/audio/id3_writer.h"
#include "media/audio/mpeg_audio.h"
#include "media/media_file.h"
#include "support/browser_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>

namespace velloran::browser {
namespace {

using testing::BrowserTest;
using testing::englishTexts;
using testing::mp3File;
using testing::readBytes;
using Lines = std::vector<std::string>;

// The English titles of an audio row's columns; the cell lists below follow this order.
const Lines kAudioTitles = {"Title", "Genre", "Artist",   "Album",    "Bitrate",
                            "Owner", "Year",  "Playlist", "Comments", "File Name"};

// An ID3v2.3 text frame.
std::string frame(const char* id, const std::string& payload) {
    // Layout: four-byte frame id, a big-endian 32-bit size, then two zero flag bytes. A payload of
    // 4 bytes gives size bytes 00 00 00 04.
    std::string f(id, 4);
    const uint32_t size = static_cast<uint32_t>(payload.size());
    for (int shift = 24; shift >= 0; shift -= 8) f += static_cast<char>(size >> shift);
    f += std::string(2, '\0');
    return f + payload;
}

// An MP3 file whose tag holds a title, an artist, a year and a picture, and
// three audio frames after it.
std::string richMp3() {
    // Each text payload starts with a zero encoding byte, which ID3v2 reads as ISO-8859-1.
    std::string frames = frame("TIT2", std::string("\0Old title", 10)) +
                         frame("TPE1", std::string("\0Ann", 4)) +
                         frame("TYER", std::string("\0"
                                                   "1987",
                                                   5)) +
                         frame("APIC", std::string("\0image/png\0\x03\0PNGBYTES", 23));
    // "ID3", version 3.0, no flags.
    std::string out("ID3\x03\x00\x00", 6);
    const uint32_t n = static_cast<uint32_t>(frames.size());
    // The tag size is stored as four 7-bit groups, high group first: 300 bytes of frames give 00
    // 00 02 2C, as 300 = 2 × 128 + 44.
    for (int shift = 21; shift >= 0; shift -= 7) out += static_cast<char>((n >> shift) & 0x7F);
    out += frames;
    // The audio frames of an untagged file of the fixture.
    return out + mp3File();
}

media::MediaInfo readTags(const std::string& path) {
    media::MediaInfo info;
    media::InitMediaInfo(&info);
    media::MediaFile file;
    EXPECT_TRUE(file.open(path));
    // Parses from offset 0, where the tag begins, into a freshly initialised record.
    media::ParseMpegAudio(&info, &file, 0);
    return info;
}

std::string text(const media::MediaText& t) {
    // Tells an absent text apart from an empty one in expectations.
    return t ? *t : "<absent>";
}

TEST(MetadataEdit, ReadsTheRowByColumnTitles) {
    const ColumnTitles titles(*englishTexts());
    const MetadataEdit edit = MetadataEdit::fromRow(
        titles, kAudioTitles,
        {"Song", "Others", "Ann", "Others", "128", "<N/A>", "1999", "<N/A>", "<N/A>", "/m/a.mp3"});
    EXPECT_EQ(edit.path(), "/m/a.mp3");
    EXPECT_EQ(edit.shown()[TagField::Title], "Song");
    EXPECT_EQ(edit.shown()[TagField::Artist], "Ann");
    EXPECT_EQ(edit.shown()[TagField::Genre], "Others");
    // Placeholders such as "<N/A>" are kept as shown; only the edit decides whether they are
    // written.
    EXPECT_EQ(edit.shown()[TagField::Comment], "<N/A>");

    // The columns are found by title wherever they stand; a video row has
    // none of them.
    const Lines moved = {"File Name", "Comments", "Title"};
    const MetadataEdit other = MetadataEdit::fromRow(titles, moved, {"/m/b.mp3", "c", "t"});
    EXPECT_EQ(other.path(), "/m/b.mp3");
    EXPECT_EQ(other.shown()[TagField::Comment], "c");
    // Only tag columns count, in column order: Comment at column 1 and Title at column 2, not File
    // Name.
    const auto columns = MetadataEdit::fieldColumns(titles, moved);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].column, 1);
    EXPECT_EQ(columns[0].field, TagField::Comment);
    const MetadataEdit video = MetadataEdit::fromRow(
        titles, {"Title", "Duration"}, {"clip", "00:01"});  // "Title" is also a video title
    // Without a File Name column there is no path, so the row cannot be edited.
    EXPECT_EQ(video.path(), "");
    EXPECT_FALSE(video.editable());
}

TEST(MetadataEdit, OnlyChangedFieldsReachTheRecord) {
    const ColumnTitles titles(*englishTexts());
    const MetadataEdit edit = MetadataEdit::fromRow(
        titles, kAudioTitles,
        {"<N/A>", "Others", "Others", "Others", "0", "", "", "", "<N/A>", "/m/a.mp3"});
    TagTexts edited = edit.shown();
    // Unchanged texts give no fields and a change that writes nothing.
    EXPECT_TRUE(edit.changedFields(edited).empty());
    EXPECT_EQ(edit.tagChange(edited).fields, 0u);

    edited[TagField::Artist] = "Björk";
    edited[TagField::Comment] = "";  // emptied on purpose: its frames go
    // Changed fields come in field order, and an emptied field counts as changed.
    EXPECT_EQ(edit.changedFields(edited), (std::vector{TagField::Artist, TagField::Comment}));
    const TagChange change = edit.tagChange(edited);
    EXPECT_EQ(change.fields, unsigned(media::kTagArtist | media::kTagComment));
    EXPECT_EQ(text(change.record.artist), "Björk");
    // The emptied comment is absent from the record, so writing removes its frames.
    EXPECT_EQ(text(change.record.comment), "<absent>");
    // The placeholders left as they were are never written.
    const media::MediaInfo& record = change.record;
    EXPECT_FALSE(record.title || record.album || record.genre || record.year);
}

// Uses BrowserTest for its media folder and file helpers.
class TagWriteTest : public BrowserTest {};

TEST_F(TagWriteTest, WhichRowsCanBeEdited) {
    put("m/a.mp3", mp3File("a"));
    put("m/LOUD.MP3", mp3File("b"));
    put("m/c.wma", "x");
    put("m/d.jpg", "x");
    std::filesystem::create_directories(media("m/folder.mp3"));
    const struct {
        std::string path;
        bool editable;
    } cases[] = {
        {media("m/a.mp3"), true},
        {media("m/LOUD.MP3"), true},
        {media("m/c.wma"), false},
        {media("m/d.jpg"), false},
        {media("m/gone.mp3"), false},
        {media("m/folder.mp3"), false},
        {"http://radio.example/live.mp3", false},
        {"", false},
    };
    // Only MP3 files that exist are editable, whatever the letter case of the extension; other
    // formats, missing files, folders, URLs and "" are refused.
    for (const auto& c : cases) EXPECT_EQ(canEditTags(c.path), c.editable) << c.path;
}

TEST_F(TagWriteTest, ChangedTitleIsWrittenAndEverythingElseKept) {
    put("m/song.mp3", richMp3());
    const std::string path = media("m/song.mp3");
    const std::string before = readBytes(path);
    const ColumnTitles titles(*englishTexts());
    // The tag has no album, so it is shown with the placeholder "Others".
    const TagTexts shown = shownTagTexts(path);
    EXPECT_EQ(shown[TagField::Title], "Old title");
    EXPECT_EQ(shown[TagField::Album], "Others");

    Lines cells = {shown[TagField::Title],
                   shown[TagField::Genre],
                   shown[TagField::Artist],
                   shown[TagField::Album],
                   "128",
                   "<N/A>",
                   "1987",
                   "<N/A>",
                   shown[TagField::Comment],
                   path};
    const MetadataEdit edit = MetadataEdit::fromRow(titles, kAudioTitles, cells);
    ASSERT_TRUE(edit.editable());
    TagTexts edited = edit.shown();
    // Non-ASCII text, to check that it reaches the file and comes back unchanged.
    edited[TagField::Title] = "Ærø – 東京";

    std::mutex m;
    std::condition_variable cv;
    std::optional<TagWriteOutcome> outcome;
    TagWriteTask task;
    // The callback runs on the task's side, so the outcome is stored under the mutex and waiters
    // are woken.
    ASSERT_TRUE(task.start(path, edit.tagChange(edited), [&](const TagWriteOutcome& o) {
        std::lock_guard lock(m);
        outcome = o;
        cv.notify_all();
    }));
    {
        std::unique_lock lock(m);
        // Waits at most 60 seconds, and only until an outcome is present, so a wake-up that comes
        // early does not end the wait.
        ASSERT_TRUE(
            cv.wait_for(lock, std::chrono::seconds(60), [&] { return outcome.has_value(); }));
    }
    // Waits for the task to finish before the file is read back.
    task.wait();
    ASSERT_TRUE(outcome->ok()) << outcome->reason;
    EXPECT_EQ(outcome->shown[TagField::Title], "Ærø – 東京");
    EXPECT_EQ(outcome->shown[TagField::Artist], "Ann");

    const media::MediaInfo back = readTags(path);
    EXPECT_EQ(text(back.title), "Ærø – 東京");
    EXPECT_EQ(text(back.artist), "Ann");
    EXPECT_EQ(text(back.year), "1987");
    // The placeholder of the missing album was not written.
    EXPECT_EQ(text(back.album), "<absent>");
    const std::string after = readBytes(path);
    // Year and picture frames byte for byte, the audio unchanged.
    const std::string year = frame("TYER", std::string("\0"
                                                       "1987",
                                                       5));
    const std::string picture = frame("APIC", std::string("\0image/png\0\x03\0PNGBYTES", 23));
    EXPECT_NE(after.find(year), std::string::npos);
    EXPECT_NE(after.find(picture), std::string::npos);
    const std::string audio = mp3File();
    // The audio frames stay at the end of the file unchanged.
    EXPECT_EQ(after.substr(after.size() - audio.size()), audio);
    EXPECT_NE(after, before);
}

// Emptying a field removes its frame from the file, and the outcome shows the field's placeholder
// in its place.
TEST_F(TagWriteTest, AnEmptiedFieldLosesItsFrameAndShowsItsPlaceholder) {
    put("m/song.mp3", richMp3());
    const std::string path = media("m/song.mp3");
    const ColumnTitles titles(*englishTexts());
    const TagTexts shown = shownTagTexts(path);
    const MetadataEdit edit =
        MetadataEdit::fromRow(titles, {"Title", "Artist", "File Name"},
                              {shown[TagField::Title], shown[TagField::Artist], path});
    TagTexts edited = edit.shown();
    edited[TagField::Artist] = "";
    const TagWriteOutcome outcome = writeTags(path, edit.tagChange(edited));
    ASSERT_TRUE(outcome.ok()) << outcome.reason;
    EXPECT_EQ(outcome.shown[TagField::Artist], "Others");
    const media::MediaInfo back = readTags(path);
    EXPECT_EQ(text(back.artist), "<absent>");
    EXPECT_EQ(text(back.title), "Old title");
    EXPECT_EQ(text(back.year), "1987");
}

TEST_F(TagWriteTest, RefusedWritesSayWhyAndLeaveTheFile) {
    put("m/locked.mp3", richMp3());
    const std::string locked = media("m/locked.mp3");
    // A read-only file must be refused with a reason and left byte for byte as it was.
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    const std::string before = readBytes(locked);
    // Built by hand with only the title marked, so each refusal comes from the file and not from
    // the edit.
    TagChange change;
    media::setMediaText(change.record.title, "New");
    change.fields = media::kTagTitle;

    TagWriteOutcome readOnly = writeTags(locked, change);
    EXPECT_FALSE(readOnly.ok());
    EXPECT_EQ(readOnly.reason, "The file is read-only.");
    EXPECT_EQ(readBytes(locked), before);

    TagWriteOutcome gone = writeTags(media("m/gone.mp3"), change);
    EXPECT_FALSE(gone.ok());
    EXPECT_EQ(gone.reason, "The file no longer exists.");
    ::chmod(locked.c_str(), 0644);
}

}  // namespace
}  // namespace velloran::browser
