// The media files page's texts that the application loads once at program
// load: the fifteen container names of the media tree ([VararAderavTitle]),
// the list column titles ([MetaDataListTitle]) and the subtitle extensions
// ([MediaFiles] "Video_Subtilte_Ext_Num" and its numbered keys). The browser
// reads them from any thread; a reload swaps in a new immutable copy.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>

namespace velloran::app {

// The container names, in the order of the language file's keys.
enum class Container {
    MovieRoot,
    MovieAllVideos,
    MovieFolders,
    MusicRoot,
    MusicAllTracks,
    MusicPlaylists,
    MusicGenres,
    MusicArtists,
    MusicAlbums,
    MusicFolders,
    PhotoRoot,
    PhotoAllPhotos,
    PhotoFolders,
    OnlineMediaRoot,
    OnlineMediaInternetRadio,
};
inline constexpr size_t kContainerCount = 15;
inline constexpr char kContainerSection[] = "VararAderavTitle";
// Language keys of the containers, indexed by Container.
extern const std::array<const char*, kContainerCount> kContainerKeys;

// Column title keys of [MetaDataListTitle], per kind in display order.
inline constexpr char kColumnTitleSection[] = "MetaDataListTitle";
inline constexpr size_t kColumnTitleSize = 280;  // 279 characters usable
extern const std::array<const char*, 8> kVideoColumnKeys;
extern const std::array<const char*, 10> kAudioColumnKeys;
extern const std::array<const char*, 8> kImageColumnKeys;

inline constexpr char kMediaFilesSection[] = "MediaFiles";
inline constexpr char kSubtitleCountKey[] = "Video_Subtilte_Ext_Num";
inline constexpr char kSubtitleKeyPrefix[] = "Video_Subtilte_Ext_";  // + "%03d"
inline constexpr size_t kSubtitleExtensionCount = 20;
inline constexpr size_t kSubtitleExtensionSize = 16;  // 15 characters usable

struct MediaFilesTexts {
    std::array<std::string, kContainerCount> containerNames;
    std::array<std::string, 8> videoColumns;
    std::array<std::string, 10> audioColumns;
    std::array<std::string, 8> imageColumns;
    // "srt", "lrc" and 18 empty entries, replaced from the language file; the
    // list ends at the first empty entry.
    std::array<std::string, kSubtitleExtensionCount> subtitleExtensions;

    const std::string& container(Container c) const {
        return containerNames[static_cast<size_t>(c)];
    }
};

// Reads the texts from LanguageFilePath and installs them.
void loadMediaFilesTexts();
// Reads the texts from a language file without installing them.
MediaFilesTexts readMediaFilesTexts(const std::string& languageFile);
// The installed texts (the built-in English names before the first load).
std::shared_ptr<const MediaFilesTexts> mediaFilesTexts();

}  // namespace velloran::app
