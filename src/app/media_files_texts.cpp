#include "app/media_files_texts.h"

#include <atomic>
#include <cstdio>

#include "app/configuration.h"
#include "platform/ini.h"

namespace velloran::app {

const std::array<const char*, kContainerCount> kContainerKeys{
    "Movie_Root",    "Movie_All_Videos", "Movie_Folders",
    "Music_Root",    "Music_All_Tracks", "Music_Playlists",
    "Music_Genres",  "Music_Artists",    "Music_Albums",
    "Music_Folders", "Photo_Root",       "Photo_All_Photos",
    "Photo_Folders", "OnlineMedia_Root", "OnlineMedia_Internet_Radio",
};

const std::array<const char*, 8> kVideoColumnKeys{
    "Video_Videoname",  "Video_Totaltime", "Video_Subtitle", "Video_Bitrate",
    "Video_Resoultion", "Video_Owner",     "Video_Comments", "Video_Filename",
};

const std::array<const char*, 10> kAudioColumnKeys{
    "Audio_Trackname", "Audio_Genre", "Audio_Artist",   "Audio_Album",    "Audio_Bitrate",
    "Audio_Owner",     "Audio_Year",  "Audio_Playlist", "Audio_Comments", "Audio_Filename",
};

const std::array<const char*, 8> kImageColumnKeys{
    "Image_Imagename",   "Image_Album",    "Image_Resolution", "Image_Colordepth",
    "Image_Datecreated", "Image_Comments", "Image_Owner",      "Image_Filename",
};

namespace {

// Never a value of the file: an INI value holds no line feed.
constexpr char kAbsent[] = "\n";

MediaFilesTexts builtInTexts() {
    MediaFilesTexts texts;
    texts.containerNames = {"Movie",     "All Videos", "Folders", "Music",       "All Tracks",
                            "Playlists", "Genres",     "Artists", "Albums",      "Folders",
                            "Photo",     "All Photos", "Folders", "OnlineMedia", "Internet radio"};
    texts.subtitleExtensions[0] = "srt";
    texts.subtitleExtensions[1] = "lrc";
    return texts;
}

// The C library's decimal conversion: leading blanks, an optional sign, digits.
long leadingNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value < 1000000) value = value * 10 + (text[i] - '0');  // only "above 20" matters
    }
    return negative ? -value : value;
}

template <size_t N>
void readTitles(const std::string& file, const std::array<const char*, N>& keys,
                std::array<std::string, N>& out) {
    for (size_t i = 0; i < N; ++i) {
        out[i] = platform::iniReadString(file, kColumnTitleSection, keys[i], kMissingText,
                                         kColumnTitleSize);
    }
}

std::atomic<std::shared_ptr<const MediaFilesTexts>>& installed() {
    static std::atomic<std::shared_ptr<const MediaFilesTexts>> texts{
        std::make_shared<const MediaFilesTexts>(builtInTexts())};
    return texts;
}

}  // namespace

MediaFilesTexts readMediaFilesTexts(const std::string& languageFile) {
    MediaFilesTexts texts = builtInTexts();
    for (size_t i = 0; i < kContainerCount; ++i) {
        texts.containerNames[i] = platform::iniReadString(
            languageFile, kContainerSection, kContainerKeys[i], kMissingText, kLanguageTextSize);
    }
    readTitles(languageFile, kVideoColumnKeys, texts.videoColumns);
    readTitles(languageFile, kAudioColumnKeys, texts.audioColumns);
    readTitles(languageFile, kImageColumnKeys, texts.imageColumns);

    // The count: text without leading digits (the missing-text default
    // included) counts as 0, which empties both built-in extensions; a
    // negative count changes nothing; more than the table holds is the table.
    long count = leadingNumber(platform::iniReadString(
        languageFile, kMediaFilesSection, kSubtitleCountKey, kMissingText, kLanguageTextSize));
    if (count > static_cast<long>(kSubtitleExtensionCount)) count = kSubtitleExtensionCount;
    if (count == 0) {
        texts.subtitleExtensions[0].clear();
        texts.subtitleExtensions[1].clear();
    }
    for (long n = 1; n <= count; ++n) {
        char key[40];
        std::snprintf(key, sizeof key, "%s%03ld", kSubtitleKeyPrefix, n);
        // A missing value, or one too long for an entry, is skipped: the
        // entry keeps what it held. A fallback text or a cut extension would
        // only ever match the wrong files.
        const std::string value =
            platform::iniReadString(languageFile, kMediaFilesSection, key, kAbsent, 256);
        if (value == kAbsent || value.size() >= kSubtitleExtensionSize) continue;
        texts.subtitleExtensions[n - 1] = value;
    }
    return texts;
}

void loadMediaFilesTexts() {
    installed().store(
        std::make_shared<const MediaFilesTexts>(readMediaFilesTexts(LanguageFilePath())));
}

std::shared_ptr<const MediaFilesTexts> mediaFilesTexts() {
    return installed().load();
}

}  // namespace velloran::app
