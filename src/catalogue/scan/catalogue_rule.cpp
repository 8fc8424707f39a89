#include "catalogue/scan/catalogue_rule.h"

#include "catalogue/scan/classification.h"
#include "media/audio/id3_temporaries.h"
#include "platform/text.h"

namespace velloran::catalogue::scan {

LeftOut entryLeftOut(const EntryPlace& /*place*/, const platform::DirEntry& entry) {
    if (!entry.isDirectory && media::isTagWriterTemporary(entry.name))
        return LeftOut::WriterTemporary;
    if (entry.hidden) return LeftOut::Hidden;
    if (!platform::isValidUtf8(entry.name)) return LeftOut::NotUtf8;
    return LeftOut::No;
}

LeftOut fileTypeLeftOut(const app::ScanTypeEntries& types, std::string_view name) {
    if (media::isTagWriterTemporary(name)) return LeftOut::WriterTemporary;
    std::string_view extension = fileExtension(name);
    if (extension.empty()) return LeftOut::NotMedia;
    // A name ending in "." has the empty extension, which occurs in every
    // entry; the classification table then refuses it.
    if (!app::scanTypeAccepts(types, platform::toLower(extension.substr(1))))
        return LeftOut::TypeNotListed;
    if (classifyExtension(extension) == FileKind::None) return LeftOut::NotMedia;
    return LeftOut::No;
}

LeftOut leftOut(const EntryPlace& place, const platform::DirEntry& entry,
                const app::ScanTypeEntries& types) {
    LeftOut why = entryLeftOut(place, entry);
    if (why != LeftOut::No || entry.isDirectory) return why;
    return fileTypeLeftOut(types, entry.name);
}

const char* leftOutReason(LeftOut why) {
    switch (why) {
        case LeftOut::No:
            return "catalogued";
        case LeftOut::Hidden:
            return "hidden";
        case LeftOut::NotUtf8:
            return "the name is not UTF-8";
        case LeftOut::TypeNotListed:
            return "its type is not in the scan type list";
        case LeftOut::NotMedia:
            return "not a media file";
        case LeftOut::WriterTemporary:
            return "a tag write's temporary copy";
    }
    return "left out";
}

}  // namespace velloran::catalogue::scan
