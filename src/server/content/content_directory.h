// The content directory that players browse: the media tree (Movie, Music,
// Photo and, for two brands, OnlineMedia, with their views) built from one
// catalogue snapshot with the browser's own queries. Toolkit-free: the UPnP
// service turns its answers into DIDL-Lite.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/media_files_texts.h"
#include "server/content/catalogue_snapshot.h"

namespace velloran::server {

// UPnP error codes of Browse.
inline constexpr int kErrorNoSuchObject = 701;
inline constexpr int kErrorBadSortCriteria = 709;

struct ContentObject {
    std::string id;
    std::string parentId;
    std::string title;
    std::string upnpClass;
    bool container = false;
    uint32_t childCount = 0;            // containers
    const CatalogueRow* row = nullptr;  // items of the catalogue
    std::string streamUrl;              // internet radio stations
};

struct BrowseAnswer {
    int error = 0;  // 0 or a UPnP error code
    std::vector<ContentObject> objects;
    uint32_t totalMatches = 0;
};

struct ContentOptions {
    app::MediaFilesTexts texts;  // the container names
    bool onlineMedia = false;    // the brand shows OnlineMedia
    std::string radioFolder;     // the station playlists ("RadioList")
};

class ContentDirectory {
  public:
    ContentDirectory(std::shared_ptr<const CatalogueSnapshot> snapshot, ContentOptions options);

    BrowseAnswer browseMetadata(const std::string& id);
    // `count` 0 means all; `sortCriteria` as UPnP gives it ("+dc:title,-upnp:artist"),
    // empty for the catalogue's order.
    BrowseAnswer browseChildren(const std::string& id, uint32_t start, uint32_t count,
                                const std::string& sortCriteria);

    const CatalogueSnapshot& snapshot() const { return *snapshot_; }
    // The properties a sort may name, as GetSortCapabilities answers.
    static const char* sortCapabilities();

  private:
    using Children = std::vector<ContentObject>;
    // The children of a container, or nullopt when the id names none.
    const Children* children(const std::string& id);
    std::optional<Children> computeChildren(const std::string& id);
    std::optional<ContentObject> describe(const std::string& id);
    ContentObject container(const std::string& id, const std::string& title, const char* upnpClass);
    Children items(const std::string& container, const char* sql,
                   const std::vector<std::string>& values);
    Children folderChildren(const std::string& container, int kind, const std::string& path);
    Children sharedFolders(const std::string& container, int kind);
    Children groups(const std::string& container, const char* sql, const char* upnpClass);
    Children playlistEntries(const std::string& container, const std::string& playlist);
    Children radioStations(const std::string& container);
    bool folderHasContent(const std::string& path, int kind) const;
    const std::string& name(app::Container c) const { return options_.texts.container(c); }

    std::shared_ptr<const CatalogueSnapshot> snapshot_;
    ContentOptions options_;
    // Values behind the keys of group, folder and playlist containers, learnt
    // as their parents are listed (and, for folders, from the catalogue).
    std::map<std::string, std::string> values_;
    std::map<std::string, Children> cache_;
};

// Sorts objects by UPnP sort criteria; false when a criterion names a
// property that cannot be sorted on.
bool sortObjects(std::vector<ContentObject>& objects, const std::string& criteria);

}  // namespace velloran::server
