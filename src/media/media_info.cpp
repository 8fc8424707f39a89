/*
 * Creates, releases and queries the record that the format parsers fill. InitMediaInfo replaces
 * the whole record with a default one and allocates its ExifInfo. FreeMediaInfo drops the optional
 * texts and the ExifInfo but leaves the numbers and formatName as they are. GetMediaNumber and
 * GetMediaString map a case-insensitive key to a field, and the first key that matches wins.
 * setMediaText and setFormatName are the writers the parsers call.
 */
#include "media/media_info.h"

#include "platform/text.h"

#include <new>

namespace velloran::media {

// Same keys and order as the checks in GetMediaNumber; a new key needs an entry here and a new
// array size in the header.
const char* const kMediaNumberKeys[17] = {
    "WIDTH",       "HEIGHT",      "DEPTH",    "BITRATE",      "SAMPLERATE", "BITSAMPLE",
    "NUMCHANNELS", "FPS",         "LENGTHPS", "EXPOSURETIME", "FNUMBER",    "SHUTTERSPEED",
    "APERTURE",    "FOCALLENGTH", "ISO",      "ZOOM",         "FLASH"};

const char* const kMediaStringKeys[15] = {"ALBUM",       "AUDIOCODEC", "VIDEOCODEC", "CHANNELTYPE",
                                          "SCREENRATIO", "ARTIST",     "GENRE",      "TITLE",
                                          "Author",      "Year",       "Comment",    "EXIFVERSION",
                                          "MAKE",        "MODEL",      "DATETIME"};

int InitMediaInfo(MediaInfo* info) {
    // A null record gives kParseNotThisFormat, not kParseNoMemory.
    if (!info) return kParseNotThisFormat;
    try {
        *info = MediaInfo();
        info->exif = std::make_unique<ExifInfo>();
    } catch (const std::bad_alloc&) {
        return kParseNoMemory;
    }
    return kParseOk;
}

void FreeMediaInfo(MediaInfo* info) {
    if (!info) return;
    for (MediaText* t : {&info->channelType, &info->screenRatio, &info->videoCodec,
                         &info->audioCodec, &info->album, &info->artist, &info->genre, &info->title,
                         &info->author, &info->year, &info->comment}) {
        t->reset();
    }
    info->exif.reset();
}

namespace {

double ratio(const Rational& r) {
    // The denominator is not checked; for example 1/250 gives 0.004.
    return double(r.numerator) / double(r.denominator);
}
double ratio(const SignedRational& r) {
    return double(r.numerator) / double(r.denominator);
}

}  // namespace

double GetMediaNumber(const MediaInfo* info, std::string_view key) {
    using platform::equalsIgnoreCase;
    if (!info) return -1;
    const ExifInfo empty;
    // Without an ExifInfo, the photo keys read a default-built one: all its rationals are 0/0, ISO
    // is 0, and FLASH gives the character code of 'N'.
    const ExifInfo& x = info->exif ? *info->exif : empty;
    if (equalsIgnoreCase(key, "WIDTH")) return info->width;
    if (equalsIgnoreCase(key, "HEIGHT")) return info->height;
    if (equalsIgnoreCase(key, "DEPTH")) return info->depth;
    if (equalsIgnoreCase(key, "BITRATE")) return info->bitrate;
    if (equalsIgnoreCase(key, "SAMPLERATE")) return info->sampleRate;
    if (equalsIgnoreCase(key, "BITSAMPLE")) return info->bitsPerSample;
    if (equalsIgnoreCase(key, "NUMCHANNELS")) return info->channels;
    if (equalsIgnoreCase(key, "FPS")) return info->fps;
    if (equalsIgnoreCase(key, "LENGTHPS")) return info->lengthSeconds;
    if (equalsIgnoreCase(key, "EXPOSURETIME")) return ratio(x.exposureTime);
    if (equalsIgnoreCase(key, "FNUMBER")) return ratio(x.fNumber);
    if (equalsIgnoreCase(key, "SHUTTERSPEED")) return ratio(x.shutterSpeed);
    if (equalsIgnoreCase(key, "APERTURE")) return ratio(x.aperture);
    if (equalsIgnoreCase(key, "FOCALLENGTH")) return ratio(x.focalLength);
    if (equalsIgnoreCase(key, "ISO")) return x.iso;
    if (equalsIgnoreCase(key, "ZOOM")) return ratio(x.digitalZoom);
    if (equalsIgnoreCase(key, "FLASH")) return x.flash;
    // A null record also gives -1.
    return -1;
}

const char* GetMediaString(const MediaInfo* info, std::string_view key) {
    using platform::equalsIgnoreCase;
    if (!info) return nullptr;
    // The pointer refers to the record's own string and stays valid only until that field is
    // replaced or the record is freed or initialised again.
    auto text = [](const MediaText& t) { return t ? t->c_str() : nullptr; };
    if (equalsIgnoreCase(key, "ALBUM")) return text(info->album);
    if (equalsIgnoreCase(key, "AUDIOCODEC")) return text(info->audioCodec);
    if (equalsIgnoreCase(key, "VIDEOCODEC")) return text(info->videoCodec);
    if (equalsIgnoreCase(key, "CHANNELTYPE")) return text(info->channelType);
    if (equalsIgnoreCase(key, "SCREENRATIO")) return text(info->screenRatio);
    if (equalsIgnoreCase(key, "ARTIST")) return text(info->artist);
    if (equalsIgnoreCase(key, "GENRE")) return text(info->genre);
    if (equalsIgnoreCase(key, "TITLE")) return text(info->title);
    if (equalsIgnoreCase(key, "Author")) return text(info->author);
    if (equalsIgnoreCase(key, "Year")) return text(info->year);
    if (equalsIgnoreCase(key, "Comment")) return text(info->comment);
    // Text keys are checked before this test, so they still resolve when there is no ExifInfo; the
    // photo keys and unknown keys then give null.
    if (!info->exif) return nullptr;
    // exifVersion and dateTime are fixed arrays, so with an ExifInfo present these keys always
    // give a non-null pointer, even when no parser wrote them.
    if (equalsIgnoreCase(key, "EXIFVERSION")) return info->exif->exifVersion;
    if (equalsIgnoreCase(key, "MAKE")) return text(info->exif->make);
    if (equalsIgnoreCase(key, "MODEL")) return text(info->exif->model);
    if (equalsIgnoreCase(key, "DATETIME")) return info->exif->dateTime;
    return nullptr;
}

void setMediaText(MediaText& field, std::string_view text) {
    field = platform::toValidUtf8(text);
}

void setFormatName(MediaInfo* info, std::string_view name) {
    // Keeps the first 11 bytes as they are: a 14-byte name loses its last 3 bytes, and no UTF-8
    // repair is done here.
    info->formatName = std::string(name.substr(0, 11));
}

}  // namespace velloran::media
