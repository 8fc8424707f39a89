// The content directory over a catalogue scanned from real files: the tree a
// player browses, ids that name no path and survive a reload, paging and
// sorting, and only catalogued files ever offered.
#include "server/content/content_directory.h"

#include <gtest/gtest.h>

#include <set>

#include "browser/support/browser_fixture.h"
#include "server/content/didl_lite.h"
#include "server/content/object_id.h"

namespace velloran::server {
namespace {

using browser::testing::BrowserTest;
using browser::testing::mp3File;

// Fixture with three tagged MP3s in two genre subfolders of a shared "Music" folder, an M3U
// playlist in that folder, and a radio folder with one PLS station outside the share. Every test
// calls open() to get a directory over the catalogue built from these files.
class ContentDirectoryTest : public BrowserTest {
  protected:
    // The base SetUp runs first because put, share and root_ come from the base fixture.
    void SetUp() override {
        BrowserTest::SetUp();
        put("Music/Rock/a.mp3", mp3File("Alpha", "Ann", "First", "Rock"));
        put("Music/Rock/b.mp3", mp3File("Bravo", "Bob", "First", "Rock"));
        put("Music/Jazz/c.mp3", mp3File("Charlie", "Ann", "Second", "Jazz"));
        // The playlist names two catalogued tracks, then an absolute path and a climbing relative
        // path that are no catalogue rows. The playlist test expects only the first two to be
        // offered.
        put("Music/list.m3u", media("Music/Rock/b.mp3") + "\n" + media("Music/Jazz/c.mp3") +
                                  "\n/etc/passwd\n../../../../etc/shadow\n");
        // The shared folder appears under music/folders with the title "Music", as the tree test
        // checks.
        share("Music", "Music");
        // The radio folder lies outside the share; open() points options.radioFolder at it.
        std::filesystem::create_directories(root_ + "/RadioList");
        browser::testing::writeBytes(root_ + "/RadioList/Jazz FM.pls",
                                     "[playlist]\nFile1=http://radio.example/jazz\n");
    }

    // Each call loads the snapshot again and builds a new directory, so two calls give two
    // directories over one catalogue, as the reload test needs. EXPECT_TRUE is used because
    // gtest's ASSERT macros only work in functions returning void.
    std::unique_ptr<ContentDirectory> open() {
        std::string error;
        auto snapshot = CatalogueSnapshot::load("./ares.dll", error);
        EXPECT_TRUE(snapshot) << error;
        ContentOptions options;
        options.texts = *browser::testing::englishTexts();
        // With onlineMedia set, the root lists OnlineMedia and online/radio reads the radio
        // folder, as the tree test expects.
        options.onlineMedia = true;
        options.radioFolder = root_ + "/RadioList";
        return std::make_unique<ContentDirectory>(snapshot, options);
    }

    // Keeps the answer's order, so comparing against a vector also checks the sort.
    static std::vector<std::string> titles(const BrowseAnswer& a) {
        std::vector<std::string> out;
        for (const auto& o : a.objects) out.push_back(o.title);
        return out;
    }
    // Returns the first object with exactly this title, or nullptr; callers ASSERT_TRUE the result
    // before using ->id.
    static const ContentObject* find(const BrowseAnswer& a, const std::string& title) {
        for (const auto& o : a.objects)
            if (o.title == title) return &o;
        return nullptr;
    }
};

// browseChildren takes an id, a start index, a count and sort criteria; a count of 0 returns every
// child, as the three tracks show.
TEST_F(ContentDirectoryTest, TheTreeOfThePlayersWithItsViews) {
    auto cd = open();
    EXPECT_EQ(titles(cd->browseChildren("0", 0, 0, "")),
              (std::vector<std::string>{"Movie", "Music", "Photo", "OnlineMedia"}));
    const BrowseAnswer music = cd->browseChildren("music", 0, 0, "");
    EXPECT_EQ(titles(music), (std::vector<std::string>{"All Tracks", "Playlists", "Genres",
                                                       "Artists", "Albums", "Folders"}));
    const BrowseAnswer all = cd->browseChildren("music/all", 0, 0, "");
    // The tags read "Alpha", "Bravo" and "Charlie", but the titles come back in lower case.
    EXPECT_EQ(titles(all), (std::vector<std::string>{"alpha", "bravo", "charlie"}));
    EXPECT_EQ(all.totalMatches, 3u);
    // Each track's parentId is the container that was browsed, not its folder. Neither the share
    // root nor the extension appears in the id.
    for (const auto& o : all.objects) {
        EXPECT_EQ(o.upnpClass, "object.item.audioItem.musicTrack");
        EXPECT_EQ(o.parentId, "music/all");
        // No id ever carries a path.
        EXPECT_EQ(o.id.find(root_), std::string::npos);
        EXPECT_EQ(o.id.find("mp3"), std::string::npos);
    }

    const BrowseAnswer genres = cd->browseChildren("music/genres", 0, 0, "");
    // The catalogue keeps the groups' values in lower case; so does the tree.
    ASSERT_TRUE(find(genres, "rock"));
    // The genre id is taken from the answer rather than built by hand, so the test does not depend
    // on how ids are formed.
    EXPECT_EQ(titles(cd->browseChildren(find(genres, "rock")->id, 0, 0, "")),
              (std::vector<std::string>{"alpha", "bravo"}));
    const BrowseAnswer artists = cd->browseChildren("music/artists", 0, 0, "");
    ASSERT_TRUE(find(artists, "ann"));
    EXPECT_EQ(find(artists, "ann")->upnpClass, "object.container.person.musicArtist");
    EXPECT_EQ(titles(cd->browseChildren(find(artists, "ann")->id, 0, 0, "")),
              (std::vector<std::string>{"alpha", "charlie"}));

    // Folders: the shared folder, its subfolders, the files in each.
    const BrowseAnswer shared = cd->browseChildren("music/folders", 0, 0, "");
    ASSERT_EQ(titles(shared), std::vector<std::string>{"Music"});
    const BrowseAnswer inMusic = cd->browseChildren(shared.objects[0].id, 0, 0, "");
    // Folder titles keep their case, unlike tag values, and come sorted: Jazz before Rock.
    EXPECT_EQ(titles(inMusic), (std::vector<std::string>{"Jazz", "Rock"}));
    EXPECT_EQ(titles(cd->browseChildren(find(inMusic, "Rock")->id, 0, 0, "")),
              (std::vector<std::string>{"alpha", "bravo"}));

    // Internet radio: the station's stream address, not a file.
    const BrowseAnswer radio = cd->browseChildren("online/radio", 0, 0, "");
    ASSERT_EQ(titles(radio), std::vector<std::string>{"Jazz FM"});
    EXPECT_EQ(radio.objects[0].streamUrl, "http://radio.example/jazz");
    // A station is no catalogue row, so row stays null and only streamUrl leads to the media.
    EXPECT_EQ(radio.objects[0].row, nullptr);
}

TEST_F(ContentDirectoryTest, PlaylistsOfferOnlyFilesOfTheCatalogue) {
    auto cd = open();
    const BrowseAnswer lists = cd->browseChildren("music/playlists", 0, 0, "");
    ASSERT_EQ(titles(lists), std::vector<std::string>{"list"});
    const BrowseAnswer entries = cd->browseChildren(lists.objects[0].id, 0, 0, "");
    // /etc/passwd and ../../etc/shadow are named by the list but are no rows.
    EXPECT_EQ(titles(entries), (std::vector<std::string>{"bravo", "charlie"}));
    // Each offered entry must be backed by a catalogue row.
    for (const auto& o : entries.objects) ASSERT_TRUE(o.row);
}

// Ids taken from the first directory are then resolved by a second one that was never browsed.
TEST_F(ContentDirectoryTest, IdsStayTheSameAcrossAReloadAndUnknownIdsAreErrors) {
    auto first = open();
    const BrowseAnswer genres = first->browseChildren("music/genres", 0, 0, "");
    const std::string rockId = find(genres, "rock")->id;
    const BrowseAnswer rock = first->browseChildren(rockId, 0, 0, "");
    const BrowseAnswer folders = first->browseChildren(
        first->browseChildren("music/folders", 0, 0, "").objects[0].id, 0, 0, "");
    const std::string jazzFolder = find(folders, "Jazz")->id;

    // A fresh directory (as after a reload) knows the same ids without the
    // client walking down again.
    auto second = open();
    // The genre lists alpha then bravo, so objects[1] is bravo. Its parentId comes back as the
    // genre id from the id alone, matching parentOf below.
    const BrowseAnswer item = second->browseMetadata(rock.objects[1].id);
    ASSERT_EQ(item.error, 0);
    EXPECT_EQ(item.objects.at(0).title, "bravo");
    EXPECT_EQ(item.objects.at(0).parentId, rockId);
    EXPECT_EQ(titles(second->browseChildren(jazzFolder, 0, 0, "")),
              std::vector<std::string>{"charlie"});
    const BrowseAnswer meta = second->browseMetadata("music/genres");
    ASSERT_EQ(meta.objects.size(), 1u);
    EXPECT_TRUE(meta.objects[0].container);
    EXPECT_EQ(meta.objects[0].childCount, 3u);  // jazz, rock, and Others for the playlist's row

    // Six ids that must be refused: an unknown root, a well-formed genre key that no group has, a
    // well-formed item key under a real genre, a path climb, an overlong folder key, and the empty
    // string. Both calls must answer kErrorNoSuchObject.
    for (const std::string& unknown :
         {std::string("nothing"), std::string("music/genres/g0123456789abcdef"),
          rockId + "/i0123456789abcdef", std::string("music/all/../../etc"),
          std::string("music/folders/f") + std::string(400, 'a'), std::string("")}) {
        EXPECT_EQ(second->browseMetadata(unknown).error, kErrorNoSuchObject) << unknown;
        EXPECT_EQ(second->browseChildren(unknown, 0, 10, "").error, kErrorNoSuchObject) << unknown;
    }
    // An item has no children, and that is no error.
    const BrowseAnswer none = second->browseChildren(item.objects[0].id, 0, 10, "");
    EXPECT_EQ(none.error, 0);
    EXPECT_TRUE(none.objects.empty());
}

TEST_F(ContentDirectoryTest, PagingAndSorting) {
    auto cd = open();
    // Start 1 with count 1 gives the second of the three titles. totalMatches still counts every
    // child, not just the page.
    const BrowseAnswer page = cd->browseChildren("music/all", 1, 1, "");
    EXPECT_EQ(titles(page), std::vector<std::string>{"bravo"});
    EXPECT_EQ(page.totalMatches, 3u);
    // A start far past the three children is no error: the page is empty and the total is
    // unchanged.
    const BrowseAnswer past = cd->browseChildren("music/all", 4000000000u, 200, "");
    EXPECT_EQ(past.error, 0);
    EXPECT_TRUE(past.objects.empty());
    EXPECT_EQ(past.totalMatches, 3u);

    EXPECT_EQ(titles(cd->browseChildren("music/all", 0, 0, "-dc:title")),
              (std::vector<std::string>{"charlie", "bravo", "alpha"}));
    // The artist sorts ascending, then the title descending within each artist: Ann's charlie and
    // alpha, then Bob's bravo.
    EXPECT_EQ(titles(cd->browseChildren("music/all", 0, 0, "+upnp:artist,-dc:title")),
              (std::vector<std::string>{"charlie", "alpha", "bravo"}));
    // A sort key that the directory does not accept fails the whole browse rather than being
    // ignored.
    EXPECT_EQ(cd->browseChildren("music/all", 0, 0, "+res@size").error, kErrorBadSortCriteria);
}

TEST(DidlLite, EscapesMarkupAndDropsWhatXmlCannotCarry) {
    // The five markup characters become entities, 0x01 and 0x1f are dropped, and the tab is kept.
    // 3725.5 seconds is 1 h 2 min 5.5 s, so H:MM:SS.mmm reads 1:02:05.500.
    EXPECT_EQ(xmlEscape("a<b>&\"c'\x01\x1f\td"), "a&lt;b&gt;&amp;&quot;c&apos;\td");
    EXPECT_EQ(didlDuration(0), "0:00:00.000");
    EXPECT_EQ(didlDuration(3725.5), "1:02:05.500");

    ContentObject folder;
    folder.id = "music";
    folder.parentId = "0";
    folder.title = "Rock & <Roll>";
    folder.upnpClass = "object.container.storageFolder";
    folder.container = true;
    folder.childCount = 2;
    CatalogueRow row;
    row.kind = MediaKind::Audio;
    row.title = "song";
    row.artist = "Ann";
    row.filename = "/m/song.mp3";
    ContentObject item;
    item.id = "music/all/i0000000000000001";
    item.parentId = "music/all";
    item.title = "song";
    item.upnpClass = "object.item.audioItem.musicTrack";
    item.row = &row;
    ItemDetails details;
    details.readable = true;
    details.size = 1234;
    details.mime = "audio/mpeg";
    details.dlnaProfile = "MP3";
    details.title = "Song \"One\"";
    details.seconds = 61;
    details.bytesPerSecond = 16000;
    // The callback gives resource details and a URL only to objects with a row; the container gets
    // an empty ItemResource.
    const std::string xml = didlLite({folder, item}, [&](const ContentObject& o) {
        return o.row ? ItemResource{&details, "http://127.0.0.1:1/media/0000000000000001.mp3"}
                     : ItemResource{};
    });
    // The container is written with restricted="1", searchable="0" and its childCount, and its
    // title is escaped.
    EXPECT_NE(xml.find("<container id=\"music\" parentID=\"0\" restricted=\"1\" "
                       "childCount=\"2\" searchable=\"0\"><dc:title>Rock &amp; "
                       "&lt;Roll&gt;</dc:title>"),
              std::string::npos)
        << xml;
    // The item's title in the XML is the details' title, escaped, not the object's "song".
    EXPECT_NE(xml.find("<dc:title>Song &quot;One&quot;</dc:title>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<upnp:artist>Ann</upnp:artist>"), std::string::npos);
    // protocolInfo carries the details' MIME type and DLNA profile.
    EXPECT_NE(xml.find("protocolInfo=\"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;"),
              std::string::npos)
        << xml;
    // The duration comes from 61 seconds and the bitrate from bytesPerSecond; the element's text
    // is the URL the callback returned.
    EXPECT_NE(xml.find("size=\"1234\" duration=\"0:01:01.000\" bitrate=\"16000\">"
                       "http://127.0.0.1:1/media/0000000000000001.mp3</res>"),
              std::string::npos)
        << xml;
}

// keyText gives 16 characters and parseKeyText reverses it. Parsing refuses the empty string, 15
// and 17 digits, a non-hex digit, upper case and path text.
TEST(ObjectIds, KeysAreSixteenHexDigitsAndNothingElseParses) {
    EXPECT_EQ(keyText(contentKey("/m/a.mp3")).size(), 16u);
    EXPECT_EQ(parseKeyText(keyText(0xfedcba9876543210ull)), 0xfedcba9876543210ull);
    for (const char* bad : {"", "0123456789abcde", "0123456789abcdef0", "0123456789abcdeg",
                            "0123456789ABCDEF", "../../etc/passw"})
        EXPECT_FALSE(parseKeyText(bad)) << bad;
    // parentOf drops the last segment; a top container's parent is "0", and the root's parent is
    // "-1".
    EXPECT_EQ(parentOf("music/all/i0000000000000001"), "music/all");
    EXPECT_EQ(parentOf("music"), "0");
    EXPECT_EQ(parentOf("0"), "-1");
}

}  // namespace
}  // namespace velloran::server
