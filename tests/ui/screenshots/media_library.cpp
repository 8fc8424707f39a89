/*
 * Writes a small library of synthesized media files under a root and adds its Music, Videos and
 * Pictures folders to the catalogue as shared folders. Byte helpers build little-endian RIFF
 * chunks for AVI headers and big-endian JPEG frame headers, and MP3s come from the shared
 * tagged-MP3 helper. put writes each file, creating its parent folders. buildMediaLibrary writes
 * all the files, prepares the catalogue state in the current directory, and then runs one add job
 * per folder. A static set of roots makes a repeat call for a root that already succeeded return
 * true without further work.
 */
#include "screenshots/media_library.h"

#include "app/scan_type_list.h"
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/subfolder_is_empty.h"
#include "catalogue/publish/publish.h"
#include "catalogue/scan/scan_jobs.h"
#include "common/tagged_mp3.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>

namespace velloran::screenshots {

namespace fs = std::filesystem;

namespace {

// Least significant byte first, as RIFF sizes are stored. For example, 0x01020304 becomes the
// bytes 04 03 02 01.
std::string le32(uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = char(v >> (8 * i));
    return out;
}
// Most significant byte first, as JPEG segment fields are stored.
std::string be16(uint16_t v) {
    return {char(v >> 8), char(v)};
}

// Truncates any existing file at the path.
void put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A null field means the tag has no such text; mp3 turns it into an empty string.
struct Track {
    const char* file;
    const char* title;
    const char* artist;
    const char* album;
    const char* genre;
    const char* year;
    const char* comment;
};

// An ID3v2.3 tag (only the texts given) and 80 frames of 128 kbit/s audio.
std::string mp3(const Track& t) {
    auto text = [](const char* s) { return std::string(s ? s : ""); };
    return velloran::testing::taggedMp3({text(t.title), text(t.artist), text(t.album),
                                         text(t.genre), text(t.year), text(t.comment)},
                                        80);
}

// A RIFF chunk: the id, the body's length as le32, then the body. An odd-sized body gets one pad
// byte that the stored length does not count, so the next chunk starts at an even offset.
std::string chunk(const std::string& id, const std::string& body) {
    std::string out = id + le32(uint32_t(body.size())) + body;
    if (body.size() & 1) out += '\0';
    return out;
}
// The LIST size counts the 4-byte list type as well as the body.
std::string list(const std::string& type, const std::string& body) {
    return "LIST" + le32(uint32_t(body.size() + 4)) + type + body;
}

// An AVI header: size, 25 frames a second, `seconds` long, DivX video.
std::string avi(uint32_t w, uint32_t h, uint32_t seconds) {
    const std::string zeros(64, '\0');
    // The width and height land at offsets 32 and 36 of the main AVI header, after 32 zero bytes.
    const std::string avih =
        chunk("avih", zeros.substr(0, 32) + le32(w) + le32(h) + zeros.substr(0, 16));
    // Stream header: type "vids", handler "divx", 12 zero bytes, then scale 1, rate 25, start 0
    // and length in frames. Rate over scale gives 25 frames a second, so 754 seconds is 18850
    // frames.
    const std::string strh = chunk("strh", "vidsdivx" + zeros.substr(0, 12) + le32(1) + le32(25) +
                                               le32(0) + le32(seconds * 25) + zeros.substr(0, 20));
    // A 40-byte bitmap header size, 12 zero bytes, then the compression code "DX50".
    const std::string strf =
        chunk("strf", le32(40) + zeros.substr(0, 12) + "DX50" + zeros.substr(0, 20));
    // The form type "AVI " is followed by an hdrl list that holds avih and an strl list (strh and
    // strf), then a small movi list.
    const std::string body =
        "AVI " + list("hdrl", avih + list("strl", strh + strf)) + list("movi", zeros.substr(0, 16));
    // The RIFF size counts everything after itself, including the "AVI " form type.
    return "RIFF" + le32(uint32_t(body.size())) + body;
}

// A baseline JPEG header of the given size.
std::string jpeg(uint16_t w, uint16_t h) {
    // Frame payload: precision 8, then height before width, as the segment stores them, then 3
    // components. Each component has an id from 1 to 3, sampling 0x11 and table 0. The payload is
    // 15 bytes, so the segment length written is 17.
    std::string sof = std::string(1, char(8)) + be16(h) + be16(w) + char(3);
    for (char c = 1; c <= 3; ++c) sof += std::string{c, char(0x11), char(0)};
    return "\xFF\xD8\xFF\xC0" + be16(uint16_t(sof.size() + 2)) + sof + std::string(600, '\x55') +
           "\xFF\xD9";
}

}  // namespace

bool buildMediaLibrary(const std::string& rootText) {
    static std::set<std::string> built;
    // Only roots whose scan succeeded are in the set. A root that failed is written and scanned
    // again on the next call.
    if (built.count(rootText)) return true;
    const fs::path root(rootText);
    const Track tracks[] = {
        {"Blue Harbour.mp3", "Blue Harbour", "Mara Lind", "Tidewater", "Jazz", "2019",
         "Recorded live"},
        {"Paper Lanterns.mp3", "Paper Lanterns", "Mara Lind", "Tidewater", "Jazz", "2019", nullptr},
        {"Northern Lights.mp3", "Northern Lights", "The Quiet Hours", "Polar", "Ambient", "2021",
         nullptr},
        {"Road to Lisbon.mp3", "Road to Lisbon", "Caravela", "Atlântico", "World", "2017",
         "Remastered"},
        {"Midnight Train.mp3", "Midnight Train", "Otis Grey", "Rails", "Blues", "1998", nullptr},
        {"Sakura Rain.mp3", "桜の雨", "Aoi Mori", "Spring", "Pop", "2020", nullptr},
        {"demo take 3.mp3", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    for (const Track& t : tracks) put(root / "Music" / t.file, mp3(t));
    // The playlist mixes a described entry, a bare file name and a stream URL.
    put(root / "Music" / "Evening.m3u",
        "#EXTM3U\n#EXTINF:-1,Blue Harbour\nBlue Harbour.mp3\nMidnight Train.mp3\n"
        "http://radio.example/jazz\n");

    // The videos are as long as their headers say (sparse files, 2 Mbit/s),
    // so that their bitrate and duration read as a real film's.
    auto video = [&](const char* name, uint32_t w, uint32_t h, uint32_t seconds) {
        put(root / "Videos" / name, avi(w, h, seconds));
        // The file is extended to the byte count that 2 Mbit/s (250000 bytes a second) gives. For
        // example, 754 seconds gives 188,500,000 bytes.
        fs::resize_file(root / "Videos" / name, uint64_t(seconds) * 250000);
    };
    video("Harbour Walk.avi", 1280, 720, 754);
    // The subtitle and lyrics files share their video's name, so they sit beside it under the same
    // stem.
    put(root / "Videos" / "Harbour Walk.srt", "1\n00:00:01,000 --> 00:00:03,000\nHello\n");
    video("Storm Over the Polar Sea.avi", 1920, 1080, 3125);
    put(root / "Videos" / "Storm Over the Polar Sea.srt", "1\n00:00:01,000 --> 00:00:02,000\n.\n");
    put(root / "Videos" / "Storm Over the Polar Sea.lrc", "[00:01.00]...\n");
    video("Family Picnic.avi", 720, 576, 312);

    // Landscape, portrait and a very wide picture, so the list shows differing sizes.
    put(root / "Pictures" / "Beach 001.jpg", jpeg(4000, 3000));
    put(root / "Pictures" / "Beach 002.jpg", jpeg(4000, 3000));
    put(root / "Pictures" / "Lighthouse.jpg", jpeg(3000, 4000));
    put(root / "Pictures" / "Old town panorama.jpg", jpeg(8000, 2000));

    // This catalogue state is prepared before the jobs are built, so the add jobs below start from
    // it.
    app::ResetScanTypeList();
    catalogue::db::ensurePublishedCatalogue();
    catalogue::publish::takeBackPublishedCatalogue();
    catalogue::db::ensureSubfolderIsEmpty();
    catalogue::scan::SharedFolderList folders;
    catalogue::scan::JobContext context;
    // The context holds a pointer to the local folder list. Both the list and the jobs live only
    // in this scope.
    context.list = &folders;
    catalogue::scan::ScanJobs jobs(context);
    for (const char* name : {"Music", "Videos", "Pictures"}) {
        // Paths are given with a trailing slash. The first failing add returns false before the
        // root is recorded.
        if (!jobs.runAdd((root / name).string() + "/", name)) return false;
    }
    built.insert(rootText);
    return true;
}

}  // namespace velloran::screenshots
