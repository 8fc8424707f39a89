// Only the first IFD and the EXIF IFD it points to are read: no IFD chain is
// followed, so an IFD that points at itself (or at its parent) ends after one
// pass.
#include "media/image/tiff.h"

#include "media/image/tiff_entry.h"
#include "platform/text.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace velloran::media {

namespace {

constexpr uint16_t kBigTiffVersion = 43;

// Tag numbers as TIFF and EXIF define them. The first six are looked for only in the first IFD,
// the rest only in the EXIF IFD.
enum Tag : uint16_t {
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kMake = 271,
    kModel = 272,
    kExifPointer = 0x8769,
    kExposureTime = 0x829A,
    kFNumber = 0x829D,
    kIsoSpeed = 0x8827,
    kExifVersion = 0x9000,
    kDateTimeOriginal = 0x9003,
    kShutterSpeed = 0x9201,
    kAperture = 0x9202,
    kFlash = 0x9209,
    kFocalLength = 0x920A,
    kDigitalZoom = 0xA404,
};

// Reads an IFD block `offset` bytes after the header at `headerPos`.
bool loadIfd(FileWindow& window, uint64_t headerPos, uint32_t offset, bool bigEndian,
             tiff::Ifd& ifd, uint16_t& count) {
    // Fewer than 2 bytes cannot hold the entry count. A 2048-byte block reaches (2048 − 2) / 12 =
    // 170 whole entries; entryAt refuses later ones.
    if (window.load(headerPos + offset, kTiffIfdRead) < 2) return false;
    ifd.block = window.bytes();
    ifd.blockOffset = offset;
    ifd.headerPos = headerPos;
    ifd.bigEndian = bigEndian;
    return ifd.block.u16(0, bigEndian, count);
}

// The rationals, version and date keep their old values when the entry has the wrong type or lies
// out of reach. ISO and flash take readInteger's 0, which the flash case turns into 'N'.
void readExifEntry(ExifInfo& exif, const tiff::Ifd& ifd, const tiff::Entry& e) {
    switch (e.tag) {
        case kExposureTime:
            tiff::readRational(ifd, e, exif.exposureTime);
            break;
        case kFNumber:
            tiff::readRational(ifd, e, exif.fNumber);
            break;
        case kIsoSpeed:
            exif.iso = int32_t(tiff::readInteger(ifd, e));
            break;
        case kExifVersion: {
            std::string_view v;
            // Read only as 4 UNDEFINED bytes in the value field itself, then cut at the first NUL.
            // The text is made valid UTF-8 and cut to leave the field's last byte for the
            // terminator that the memset supplies.
            if (e.type == tiff::kUndefined && ifd.block.bytes(e.fieldPos, 4, v)) {
                std::string text = platform::toValidUtf8(v.substr(0, v.find('\0')));
                text = platform::cutUtf8(text, sizeof exif.exifVersion - 1);
                std::memset(exif.exifVersion, 0, sizeof exif.exifVersion);
                std::memcpy(exif.exifVersion, text.data(), text.size());
            }
            break;
        }
        case kDateTimeOriginal: {
            std::string text;
            if (tiff::readText(ifd, e, text)) {
                // Zeroing the field first also clears the tail of a longer earlier value.
                text = platform::cutUtf8(text, sizeof exif.dateTime - 1);
                std::memset(exif.dateTime, 0, sizeof exif.dateTime);
                std::memcpy(exif.dateTime, text.data(), text.size());
            }
            break;
        }
        case kShutterSpeed:
            tiff::readSignedRational(ifd, e, exif.shutterSpeed);
            break;
        case kAperture:
            tiff::readRational(ifd, e, exif.aperture);
            break;
        case kFlash:
            // Only bit 0 counts: odd values give 'Y', even ones 'N'.
            exif.flash = (tiff::readInteger(ifd, e) & 1) ? 'Y' : 'N';
            break;
        case kFocalLength:
            tiff::readRational(ifd, e, exif.focalLength);
            break;
        case kDigitalZoom:
            tiff::readRational(ifd, e, exif.digitalZoom);
            break;
        default:
            break;
    }
}

}  // namespace

namespace {

int parseTiff(MediaInfo* info, MediaFile* file, int64_t start) {
    if (!info || !file || !file->isOpen()) return kParseNotThisFormat;
    const uint64_t startPos = start > 0 ? uint64_t(start) : 0;
    PositionRestorer restore(*file, startPos);
    // When called at an offset, as for a JPEG's EXIF block, the signature flag stays as the caller
    // set it.
    if (start <= 0) info->signatureFound = 'N';
    // The EXIF record must already exist; without it the parse ends as an allocation failure.
    if (!info->exif) return kParseNoMemory;

    FileWindow window(*file, kTiffIfdRead);
    if (window.load(startPos, kTiffHeaderRead) <= 7)
        return window.outOfMemory() ? kParseNoMemory : kParseReadError;
    setFormatName(info, "UNKNOWN");
    ByteReader header = window.bytes();
    bool bigEndian = false;
    // "MM" marks big-endian values, "II" little-endian; every later read uses this order.
    if (header.matches(0, "MM")) {
        bigEndian = true;
    } else if (!header.matches(0, "II")) {
        return kParseNotThisFormat;
    }
    info->signatureFound = 'Y';
    setFormatName(info, "TIFF");
    info->containerId = kContainerTiff;
    info->formatCode = kFormatTiff;
    // BigTIFF (version 43) keeps 64-bit offsets and 20-byte entries: read with
    // the classic layout it would give a size of 0 x 0 as a success.
    uint16_t version = 0;
    header.u16(2, bigEndian, version);
    if (version == kBigTiffVersion) return kParseUnusable;

    uint32_t ifdOffset = 0;
    // The offset counts from the header at startPos, not from the start of the file.
    header.u32(4, bigEndian, ifdOffset);
    tiff::Ifd ifd;
    uint16_t count = 0;
    if (!loadIfd(window, startPos, ifdOffset, bigEndian, ifd, count))
        return window.outOfMemory() ? kParseNoMemory : kParseReadError;
    // The depth when the first IFD has no BitsPerSample entry.
    info->depth = 1;

    tiff::Entry e;
    // Stops at the stated count or at the first entry not wholly in the block.
    for (uint32_t i = 0; i < count && tiff::entryAt(ifd, i, e); ++i) {
        switch (e.tag) {
            case kImageWidth:
                info->width = uint32_t(tiff::readInteger(ifd, e));
                break;
            case kImageLength:
                info->height = uint32_t(tiff::readInteger(ifd, e));
                break;
            case kBitsPerSample:
                // The sum over all samples, e.g. 8, 8, 8 gives 24; a short file read gives -2.
                info->depth = int32_t(tiff::readSum(ifd, e, *file));
                break;
            case kMake:
            case kModel: {
                std::string text;
                if (tiff::readText(ifd, e, text))
                    (e.tag == kMake ? info->exif->make : info->exif->model) = std::move(text);
                break;
            }
            case kExifPointer: {
                const uint32_t pointer = uint32_t(tiff::readInteger(ifd, e));
                tiff::Ifd exifIfd;
                uint16_t exifCount = 0;
                // This reloads the shared window, so the first IFD's block no longer holds its
                // bytes.
                if (!loadIfd(window, startPos, pointer, bigEndian, exifIfd, exifCount))
                    return window.outOfMemory() ? kParseNoMemory : kParseReadError;
                tiff::Entry x;
                for (uint32_t k = 0; k < exifCount && tiff::entryAt(exifIfd, k, x); ++k)
                    readExifEntry(*info->exif, exifIfd, x);
                // Returning here leaves any entries of the first IFD after the EXIF pointer
                // unread.
                return kParseOk;
            }
            default:
                break;
        }
    }
    return kParseOk;
}

}  // namespace

// No exception leaves the parser: a failed allocation becomes kParseNoMemory.
int ParseTiff(MediaInfo* info, MediaFile* file, int64_t start) {
    return guardMemory([&] { return parseTiff(info, file, start); });
}

}  // namespace velloran::media
