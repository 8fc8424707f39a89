/*
 * Keeps the scan type list behind one atomic shared pointer. ResetScanTypeList and
 * ReplaceScanTypeList each build a whole new vector and publish it with a single store.
 * ScanTypeList hands out the current snapshot, which a later store leaves as it was.
 * scanTypeAccepts tests an extension against whichever snapshot the caller holds.
 */
#include "app/scan_type_list.h"

#include "app/config_keys.h"

namespace velloran::app {
namespace {

// The current list. Writers build a new vector and swap it in; readers load
// the pointer and keep the vector alive for as long as they hold it.
std::atomic<ScanTypeSnapshot>& currentList() {
    // A function-local static, so the list exists before its first use from any thread and starts
    // as an empty vector, never null.
    static std::atomic<ScanTypeSnapshot> list{std::make_shared<const ScanTypeEntries>()};
    return list;
}

void install(ScanTypeEntries entries) {
    currentList().store(std::make_shared<const ScanTypeEntries>(std::move(entries)));
}

}  // namespace

const ScanTypeEntries& defaultScanTypes() {
    static const ScanTypeEntries entries{
        "*.aif *.aiff(Audio Interchange Files)",
        "*.avi(Audio Video Interleave)",
        "*.bmp(Windows Bitmap)",
        "*.dat(Standard VCD Video Files)",
        "*.gif(CompuServe GIF)",
        "*.lpcm(lpcm audio)",
        "*.mpa *.mp1 *.mp2(MPEG Layer-1,2 Audio File)",
        "*.mpg *.mpeg(MPEG Video files)",
        "*.m2v",
        "*.mp3(MPEG Layer-3 Audio File)",
        "*.mp4(MPEG 4 Video Files)",
        "*.m3u *.pls(Playlist File)",
        "*.jpg *.jpe *.jpeg(Jpeg File Format)",
        "*.jp2 *.jpc *.j2k(Jpeg 2000 File Format)",
        "*.ogg",
        "*.png(Portable Network Graphics)",
        "*.tif *.tiff(Tagged Image File Format)",
        "*.vob(Video of DVD Object)",
        "*.wav(Windows Wave Audio Files)",
        "*.wma(Window media audio)",
        "*.mpeg2(mpeg2 video)",
    };
    return entries;
}

ScanTypeSnapshot ScanTypeList() {
    return currentList().load();
}

void ResetScanTypeList() {
    ScanTypeEntries entries = defaultScanTypes();
    // Appended after the 21 built-in entries, so the WMV entry is always last.
    if (wmvTypeEnabled()) entries.emplace_back(kWmvScanType);
    install(std::move(entries));
}

void ReplaceScanTypeList(std::vector<std::string> texts) {
    // Tested before the move, because texts is left unspecified afterwards; an empty list is still
    // installed but raises no flag.
    const bool any = !texts.empty();
    install(std::move(texts));
    if (any) SharedFolderSetChanged.store(1);
}

bool scanTypeAccepts(const ScanTypeEntries& entries, std::string_view extension) {
    for (const std::string& entry : entries) {
        // A plain substring match, so description text matches too: "audio" is found in
        // "*.lpcm(lpcm audio)".
        if (entry.find(extension) != std::string::npos) return true;
    }
    return false;
}

}  // namespace velloran::app
