/*
 * Answers UPnP Browse requests by mapping ids to containers and items. computeChildren matches an
 * id either to a fixed view (root, movie, music, photo, online and their subviews) or, for an id
 * ending in a keyed segment, to the value recorded for that key, then runs the matching catalogue
 * query on the snapshot. children caches each computed list in cache_. Listing a parent records in
 * values_ the folder path, group value or playlist path behind each child id, so a keyed child
 * resolves only after its parent was listed or, for folders, after the snapshot knows the key.
 * describe, browseMetadata and browseChildren build answers from these lists, with optional
 * sorting and paging.
 */
#include "server/content/content_directory.h"

#include <algorithm>
#include <sstream>

#include "browser/browse_kind.h"
#include "browser/browser_queries.h"
#include "browser/playlist.h"
#include "catalogue/db/folder_prefix.h"
#include "platform/dir.h"
#include "platform/text.h"
#include "server/content/object_id.h"

namespace velloran::server {

namespace {

namespace q = browser::queries;

// UPnP class strings for containers and radio stations; didlLite copies the chosen one into
// upnp:class unchanged.
constexpr char kStorageFolder[] = "object.container.storageFolder";
constexpr char kGenreClass[] = "object.container.genre.musicGenre";
constexpr char kArtistClass[] = "object.container.person.musicArtist";
constexpr char kAlbumClass[] = "object.container.album.musicAlbum";
constexpr char kPlaylistClass[] = "object.container.playlistContainer";
constexpr char kRadioClass[] = "object.item.audioItem.audioBroadcast";
// Containers kept listed at once; a reload starts with none.
constexpr size_t kCachedContainers = 256;

// Picks the item class from the row's media kind; the trailing return is reached only for a value
// outside the three enumerators.
const char* itemClass(MediaKind kind) {
    switch (kind) {
        case MediaKind::Audio:
            return "object.item.audioItem.musicTrack";
        case MediaKind::Video:
            return "object.item.videoItem";
        case MediaKind::Image:
            return "object.item.imageItem.photo";
    }
    return "object.item";
}

// Only '/' counts as a separator, and a path without one is returned whole; "/m/a/song.mp3" gives
// "song.mp3".
std::string fileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes only the last extension, so "song.live.mp3" becomes "song.live"; a dot at position 0
// keeps the name whole, so ".pls" stays ".pls" instead of becoming empty.
std::string withoutExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The last segment of an id and the letter that starts it ('g' a group, 'f' a
// folder, 'p' a playlist, 'i' an item), with the key after it.
struct LastSegment {
    char letter = 0;
    std::optional<uint64_t> key;
};
// Splits after the last '/': the character there is the letter and the rest is handed to
// parseKeyText. An id without a slash, such as "music", gives letter 0 and no key.
LastSegment lastSegment(const std::string& id) {
    const size_t slash = id.rfind('/');
    // slash + 2 > size means at most the letter follows the slash, as in "music/g", so there is no
    // key text to parse.
    if (slash == std::string::npos || slash + 2 > id.size()) return {};
    return {id[slash + 1], parseKeyText(std::string_view(id).substr(slash + 2))};
}

// The kind comes only from the root prefix, so every folder below "music/folders" keeps the music
// kind; ids under "online" get kKindNone. rfind with position 0 only tests the prefix.
int kindOfRoot(const std::string& id) {
    if (id.rfind("movie/", 0) == 0) return browser::kKindMovie;
    if (id.rfind("music/", 0) == 0) return browser::kKindMusic;
    if (id.rfind("photo/", 0) == 0) return browser::kKindPhoto;
    return browser::kKindNone;
}

// Catalogue items sort on the row's stored title, while containers and radio stations sort on
// their lowercased shown title. The other properties exist only for rows, so every other object
// compares as the empty string and comes first in ascending order.
std::string sortValue(const ContentObject& o, const std::string& property) {
    if (property == "dc:title") return o.row ? o.row->title : platform::toLower(o.title);
    if (!o.row) return {};
    if (property == "upnp:artist" || property == "dc:creator") return o.row->artist;
    if (property == "upnp:album") return o.row->album;
    if (property == "upnp:genre") return o.row->genre;
    return {};
}

}  // namespace

// sortObjects accepts exactly these names, so a property added here also needs a case in
// sortValue, or it sorts every object as the empty string.
const char* ContentDirectory::sortCapabilities() {
    return "dc:title,upnp:artist,dc:creator,upnp:album,upnp:genre";
}

// Parses comma-separated criteria with spaces trimmed. A leading '-' sorts descending, and '+' or
// no sign sorts ascending; "+dc:title, -upnp:artist" gives two keys. One unknown property rejects
// the whole criteria before any object moves, and criteria with only blanks leave the order as it
// is.
bool sortObjects(std::vector<ContentObject>& objects, const std::string& criteria) {
    struct Key {
        std::string property;
        bool descending;
    };
    std::vector<Key> keys;
    std::stringstream in(criteria);
    std::string part;
    while (std::getline(in, part, ',')) {
        part.erase(0, part.find_first_not_of(' '));
        part.erase(part.find_last_not_of(' ') + 1);
        if (part.empty()) continue;
        bool descending = false;
        if (part[0] == '+' || part[0] == '-') {
            descending = part[0] == '-';
            part.erase(0, 1);
        }
        // Commas around both the list and the part make the match whole, so "upnp:art" is not
        // found in ",...,upnp:artist,...".
        const std::string caps = std::string(",") + ContentDirectory::sortCapabilities() + ",";
        if (caps.find("," + part + ",") == std::string::npos) return false;
        keys.push_back({part, descending});
    }
    if (keys.empty()) return true;
    // stable_sort keeps the catalogue order among objects that are equal on every key. Containers
    // come before items whatever the keys say.
    std::stable_sort(objects.begin(), objects.end(), [&](const auto& a, const auto& b) {
        if (a.container != b.container) return a.container;  // containers first
        for (const Key& k : keys) {
            const std::string va = sortValue(a, k.property), vb = sortValue(b, k.property);
            // The first key that differs decides. Descending swaps the operands instead of
            // negating the result, so equal values still compare false, as a strict weak ordering
            // requires.
            if (va != vb) return k.descending ? vb < va : va < vb;
        }
        return false;
    });
    return true;
}

// cache_ and values_ start empty, so a directory built on a new snapshot lists everything afresh.
ContentDirectory::ContentDirectory(std::shared_ptr<const CatalogueSnapshot> snapshot,
                                   ContentOptions options)
    : snapshot_(std::move(snapshot)), options_(std::move(options)) {}

// Sets parentId from parentOf(id); computeChildren overrides it with "0" for the root's own
// children.
ContentObject ContentDirectory::container(const std::string& id, const std::string& title,
                                          const char* upnpClass) {
    ContentObject o;
    o.id = id;
    o.parentId = parentOf(id);
    o.title = title;
    o.upnpClass = upnpClass;
    o.container = true;
    return o;
}

// The query yields file names. Each is keyed by contentKey and kept only when that key finds a row
// in the snapshot, so names without an indexed row are dropped. The title falls back to the file
// name without its extension: "/m/a/Track.flac" with an empty title gives "Track".
ContentDirectory::Children ContentDirectory::items(const std::string& container, const char* sql,
                                                   const std::vector<std::string>& values) {
    Children out;
    for (const std::string& filename : snapshot_->texts(sql, values)) {
        const uint64_t key = contentKey(filename);
        const CatalogueRow* row = snapshot_->row(key);
        if (!row) continue;
        ContentObject o;
        o.id = itemId(container, key);
        o.parentId = container;
        o.title = row->title.empty() ? withoutExtension(fileName(filename)) : row->title;
        o.upnpClass = itemClass(row->kind);
        o.row = row;
        out.push_back(std::move(o));
    }
    return out;
}

// Tests whether any media file of the kind lies under the prefix range of the path. An unbounded
// range counts as content without a query. When the subfolderisempty table exists its query runs
// first, but a zero from it is not final: the direct row check below still runs.
bool ContentDirectory::folderHasContent(const std::string& path, int kind) const {
    const auto range = catalogue::db::folderPrefixRange(path);
    if (range.unbounded) return true;
    if (snapshot_->hasTable("subfolderisempty")) {
        const char* sql = kind == browser::kKindMovie   ? q::kFolderHasVideo
                          : kind == browser::kKindMusic ? q::kFolderHasAudio
                                                        : q::kFolderHasImage;
        if (snapshot_->number(sql, {range.low, range.high}) > 0) return true;
    }
    // A catalogue whose folder marks are not built yet: look at the rows.
    const char* rows =
        kind == browser::kKindMovie
            ? "select count(*) from (select 1 from video where Filename >= ?1 and Filename < ?2 "
              "limit 1)"
        : kind == browser::kKindMusic
            ? "select count(*) from (select 1 from audio where Filename >= ?1 and Filename < ?2 "
              "limit 1)"
            : "select count(*) from (select 1 from image where Filename >= ?1 and Filename < ?2 "
              "limit 1)";
    // The inner limit 1 stops at the first file in [low, high), so count(*) is 0 or 1.
    return snapshot_->number(rows, {range.low, range.high}) > 0;
}

// names[i] is shown for paths[i], so the two queries are paired only by position; if one returns
// more rows, its extra rows are ignored. Folders without media of the kind are left out.
ContentDirectory::Children ContentDirectory::sharedFolders(const std::string& container, int kind) {
    Children out;
    // PathName (the name shown) and FullPath, in the tree's order.
    const std::vector<std::string> names = snapshot_->texts(q::kSharedFolders, {});
    const std::vector<std::string> paths =
        snapshot_->texts("select FullPath from sharedfolder order by PathName;", {});
    for (size_t i = 0; i < names.size() && i < paths.size(); ++i) {
        std::string path = paths[i];
        if (path.empty()) continue;
        // The trailing '/' gives the stored path, its key and its prefix range the same form that
        // CatalogueSnapshot::folder returns for a key, which computeChildren relies on after a
        // reload.
        if (path.back() != '/') path += '/';
        if (!folderHasContent(path, kind)) continue;
        std::string id = container + "/f" + keyText(contentKey(path));
        // Recording the path under the new id is what lets computeChildren later turn this id back
        // into a folder.
        values_[id] = path;
        out.push_back(this->container(id, platform::toValidUtf8(names[i]), kStorageFolder));
    }
    return out;
}

// Subfolders come first, each kept only if it holds media of the kind, followed by the files
// directly in the folder from the kind's query, in catalogue order.
ContentDirectory::Children ContentDirectory::folderChildren(const std::string& container, int kind,
                                                            const std::string& path) {
    Children out;
    for (const std::string& name : snapshot_->texts(q::kSubfolders, {path})) {
        std::string child = path + name;
        // Child folders get the same trailing-slash form: "/media/" + "Jazz" gives "/media/Jazz/".
        if (child.back() != '/') child += '/';
        if (!folderHasContent(child, kind)) continue;
        std::string id = container + "/f" + keyText(contentKey(child));
        values_[id] = child;
        out.push_back(this->container(id, platform::toValidUtf8(name), kStorageFolder));
    }
    const char* sql = kind == browser::kKindMovie   ? q::kVideosInFolder
                      : kind == browser::kKindMusic ? q::kTracksInFolder
                                                    : q::kPhotosInFolder;
    Children files = items(container, sql, {path});
    out.insert(out.end(), files.begin(), files.end());
    return out;
}

// Each value becomes a 'g' container keyed by contentKey of its text. The count check skips any id
// already recorded, so two values whose keys match keep only the first.
ContentDirectory::Children ContentDirectory::groups(const std::string& container, const char* sql,
                                                    const char* upnpClass) {
    Children out;
    for (const std::string& value : snapshot_->texts(sql, {})) {
        std::string id = container + "/g" + keyText(contentKey(value));
        if (values_.count(id)) continue;  // one container per value
        values_[id] = value;
        out.push_back(this->container(id, platform::toValidUtf8(value), upnpClass));
    }
    return out;
}

// Entries keep the playlist's order. A file named twice appears once, because each new id is
// checked against the list built so far, which costs up to n*n comparisons for n entries.
ContentDirectory::Children ContentDirectory::playlistEntries(const std::string& container,
                                                             const std::string& playlist) {
    Children out;
    // Only entries that are files of the catalogue are offered: a playlist
    // may name anything on the disk, and nothing else is ever served.
    browser::ReadPlaylistFile(playlist, [&](const browser::PlaylistTarget& target, int) {
        const uint64_t key = contentKey(target.path);
        const CatalogueRow* row = snapshot_->row(key);
        if (!row) return;
        const std::string id = itemId(container, key);
        for (const auto& existing : out)
            if (existing.id == id) return;
        ContentObject o;
        o.id = id;
        o.parentId = container;
        // The fallback title comes from the row's own filename, not from the path as the playlist
        // wrote it.
        o.title = row->title.empty() ? withoutExtension(fileName(row->filename)) : row->title;
        o.upnpClass = itemClass(row->kind);
        o.row = row;
        out.push_back(std::move(o));
    });
    return out;
}

// Each visible file whose name has at least five characters and ends in ".pls" can become a
// station; ".pls" alone is skipped. Its stream is the first http or https entry in the file, and
// files without one are left out. Sorting by name keeps the order the same from one listing to the
// next.
ContentDirectory::Children ContentDirectory::radioStations(const std::string& container) {
    Children out;
    std::vector<platform::DirEntry> entries;
    if (options_.radioFolder.empty() || !platform::listDirectory(options_.radioFolder, entries))
        return out;
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& entry : entries) {
        if (entry.isDirectory || entry.hidden || entry.name.size() < 5 ||
            entry.name.compare(entry.name.size() - 4, 4, ".pls") != 0)
            continue;
        std::string url;
        browser::ReadPlaylistFile(platform::joinPath(options_.radioFolder, entry.name),
                                  [&](const browser::PlaylistTarget& target, int) {
                                      if (url.empty() && (target.path.rfind("http://", 0) == 0 ||
                                                          target.path.rfind("https://", 0) == 0))
                                          url = target.path;
                                  });
        if (url.empty()) continue;
        ContentObject o;
        // The key comes from the file name alone, so a station keeps its id as long as its file
        // keeps its name.
        o.id = itemId(container, contentKey(entry.name));
        o.parentId = container;
        o.title = platform::toValidUtf8(withoutExtension(entry.name));
        o.upnpClass = kRadioClass;
        o.streamUrl = url;
        out.push_back(std::move(o));
    }
    return out;
}

// Returns nullopt for any id that names no container, item ids included. Fixed views are matched
// by exact text first, and the online views only when onlineMedia is set.
std::optional<ContentDirectory::Children> ContentDirectory::computeChildren(const std::string& id) {
    using C = app::Container;
    if (id == "0") {
        Children out{container("movie", name(C::MovieRoot), kStorageFolder),
                     container("music", name(C::MusicRoot), kStorageFolder),
                     container("photo", name(C::PhotoRoot), kStorageFolder)};
        if (options_.onlineMedia)
            out.push_back(container("online", name(C::OnlineMediaRoot), kStorageFolder));
        // The root's children get "0" as their parent explicitly, overriding the value container()
        // derived from the id.
        for (auto& o : out) o.parentId = "0";
        return out;
    }
    if (id == "movie")
        return Children{container("movie/all", name(C::MovieAllVideos), kStorageFolder),
                        container("movie/folders", name(C::MovieFolders), kStorageFolder)};
    if (id == "music")
        return Children{container("music/all", name(C::MusicAllTracks), kStorageFolder),
                        container("music/playlists", name(C::MusicPlaylists), kStorageFolder),
                        container("music/genres", name(C::MusicGenres), kStorageFolder),
                        container("music/artists", name(C::MusicArtists), kStorageFolder),
                        container("music/albums", name(C::MusicAlbums), kStorageFolder),
                        container("music/folders", name(C::MusicFolders), kStorageFolder)};
    if (id == "photo")
        return Children{container("photo/all", name(C::PhotoAllPhotos), kStorageFolder),
                        container("photo/folders", name(C::PhotoFolders), kStorageFolder)};
    if (id == "online" && options_.onlineMedia)
        return Children{
            container("online/radio", name(C::OnlineMediaInternetRadio), kStorageFolder)};
    if (id == "online/radio" && options_.onlineMedia) return radioStations(id);
    if (id == "movie/all") return items(id, q::kAllVideos, {});
    if (id == "music/all") return items(id, q::kAllTracks, {});
    if (id == "photo/all") return items(id, q::kAllPhotos, {});
    if (id == "music/genres") return groups(id, q::kGenres, kGenreClass);
    if (id == "music/artists") return groups(id, q::kArtists, kArtistClass);
    if (id == "music/albums") return groups(id, q::kAlbums, kAlbumClass);
    if (id == "music/playlists") {
        // Each playlist file found by the two patterns becomes a 'p' container whose path is
        // recorded for playlistEntries; the title is the file name without its extension.
        Children out;
        for (const std::string& path :
             snapshot_->texts(q::kPlaylists, {q::kM3uPattern, q::kPlsPattern})) {
            std::string childId = id + "/p" + keyText(contentKey(path));
            values_[childId] = path;
            out.push_back(container(
                childId, platform::toValidUtf8(withoutExtension(fileName(path))), kPlaylistClass));
        }
        return out;
    }
    // kind is kKindNone for ids outside movie, music and photo, which later refuses folder listing
    // under them.
    const int kind = kindOfRoot(id);
    for (const char* root : {"movie/folders", "music/folders", "photo/folders"}) {
        if (id == root) return sharedFolders(id, kind);
    }

    // Containers named by a key: their parent must be one (listing it learns
    // the value behind the key).
    const LastSegment last = lastSegment(id);
    // Item ids have no children, and any other id without a key that matched no fixed view is
    // unknown.
    if (!last.key || last.letter == 'i') return std::nullopt;
    const std::string parent = parentOf(id);
    if (!values_.count(id) && last.letter == 'f') {
        // A folder is known from the catalogue itself, so its id stays valid
        // across reloads whatever the client listed before.
        if (const std::string* path = snapshot_->folder(*last.key)) values_[id] = *path;
    }
    // Otherwise the parent is listed through the cache so that its listing records the value. If
    // the id still has none, the parent does not contain it. This climbs one level for each
    // unrecorded ancestor.
    if (!values_.count(id)) {
        const Children* siblings = children(parent);
        if (!siblings || !values_.count(id)) return std::nullopt;
    }
    const std::string& value = values_.at(id);
    if (last.letter == 'g') {
        // The tracks query depends on the view a group sits under; a 'g' id under any other parent
        // names nothing.
        const char* sql = parent == "music/genres"    ? q::kTracksOfGenre
                          : parent == "music/artists" ? q::kTracksOfArtist
                          : parent == "music/albums"  ? q::kTracksOfAlbum
                                                      : nullptr;
        if (!sql) return std::nullopt;
        return items(id, sql, {value});
    }
    if (last.letter == 'p' && parent == "music/playlists") return playlistEntries(id, value);
    // A folder under a root of kind none is refused here even when its value is known.
    if (last.letter == 'f' && kind != browser::kKindNone) return folderChildren(id, kind, value);
    return std::nullopt;
}

// Returns the cached list on a hit, otherwise computes and stores it. When the cache holds
// kCachedContainers lists, every keyed container (group, folder, playlist) is dropped and the
// fixed views stay, so fixed views plus the new list can exceed the limit. A returned pointer
// stays valid only until a later call evicts its entry.
const ContentDirectory::Children* ContentDirectory::children(const std::string& id) {
    auto it = cache_.find(id);
    if (it != cache_.end()) return &it->second;
    std::optional<Children> computed = computeChildren(id);
    if (!computed) return nullptr;
    if (cache_.size() >= kCachedContainers) {
        // Keep the fixed views; forget the rest (they are listed again on demand).
        for (auto i = cache_.begin(); i != cache_.end();) {
            if (lastSegment(i->first).key)
                i = cache_.erase(i);
            else
                ++i;
        }
    }
    return &cache_.emplace(id, std::move(*computed)).first->second;
}

// The root is built on the spot with parent "-1". Any other object is found by listing its parent
// and searching that list, so an object can be described only if its parent lists it.
std::optional<ContentObject> ContentDirectory::describe(const std::string& id) {
    if (id == "0") {
        ContentObject root = container("0", "root", kStorageFolder);
        root.parentId = "-1";
        return root;
    }
    const Children* siblings = children(parentOf(id));
    if (!siblings) return std::nullopt;
    for (const ContentObject& o : *siblings)
        if (o.id == id) return o;
    return std::nullopt;
}

// For a container, childCount needs a listing, which also caches the container's own children.
BrowseAnswer ContentDirectory::browseMetadata(const std::string& id) {
    BrowseAnswer answer;
    std::optional<ContentObject> o = describe(id);
    if (!o) {
        answer.error = kErrorNoSuchObject;
        return answer;
    }
    if (o->container) {
        if (const Children* c = children(o->id)) o->childCount = uint32_t(c->size());
    }
    answer.objects.push_back(std::move(*o));
    answer.totalMatches = 1;
    return answer;
}

// totalMatches is the full child count whatever the paging; a start at or past the end returns
// that count with no objects. Sorting works on a copy, so the cached list keeps the catalogue's
// order for later requests.
BrowseAnswer ContentDirectory::browseChildren(const std::string& id, uint32_t start, uint32_t count,
                                              const std::string& sortCriteria) {
    BrowseAnswer answer;
    const Children* all = children(id);
    if (!all) {
        // An item has no children; anything else is unknown.
        answer.error = describe(id) ? 0 : kErrorNoSuchObject;
        return answer;
    }
    answer.totalMatches = uint32_t(all->size());
    if (start >= all->size()) return answer;
    const Children* source = all;
    Children sorted;
    if (!sortCriteria.empty()) {
        sorted = *all;
        if (!sortObjects(sorted, sortCriteria)) {
            answer.error = kErrorBadSortCriteria;
            // Bad criteria answer 709 with no matches and no objects.
            answer.totalMatches = 0;
            return answer;
        }
        source = &sorted;
    }
    // count 0 means up to the end. With 10 children, start 8 and count 5, end is min(10, 13) = 10,
    // so two objects are returned.
    const size_t end =
        count == 0 ? source->size() : std::min<size_t>(source->size(), size_t(start) + count);
    answer.objects.assign(source->begin() + start, source->begin() + long(end));
    // Child counts are filled only for containers already in the cache, so paging never lists
    // every child; the others keep childCount 0.
    for (ContentObject& o : answer.objects) {
        if (!o.container) continue;
        auto cached = cache_.find(o.id);
        if (cached != cache_.end()) o.childCount = uint32_t(cached->second.size());
    }
    return answer;
}

}  // namespace velloran::server
