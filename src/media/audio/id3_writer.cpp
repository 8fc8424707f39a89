// Rewriting the ID3v2 tag of an MP3 file.
//
// The new file is streamed beside the old one (tag, kept frames, audio) into
// a locked temporary and renamed over it once it is whole, with the old
// file's owner, group and mode, and only when the old file is still the one
// that was read: a failure, a crash or another program's write at any moment
// leaves the original as it was, and memory stays bounded by the copy buffer
// whatever the sizes.
#include "media/audio/id3_writer.h"

#include "media/audio/id3_frames.h"
#include "media/audio/id3_tag_layout.h"
#include "media/audio/id3_temporaries.h"
#include "media/media_file.h"
#include "platform/dir.h"
#include "platform/file_replace.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

namespace velloran::media {

namespace {

using id3::Field;

// Size of the copy buffer; memory for the audio and the kept frames stays at this whatever the
// file's size.
constexpr size_t kCopyChunk = 64 * 1024;
// The largest body a 28-bit synchsafe size can state.
constexpr uint64_t kMaxTagBody = 0x0FFFFFFF;  // a synchsafe size
// How many fresh tokens are tried when a temporary's name is already taken.
constexpr int kTemporaryAttempts = 8;

// A field's bit in request.fields is its enum value's position.
unsigned bitOf(Field f) {
    return 1u << unsigned(f);
}

// Field::Year falls through to the return after the switch, so every field yields a reference.
const MediaText& valueOf(const MediaInfo& info, Field f) {
    switch (f) {
        case Field::Genre:
            return info.genre;
        case Field::Album:
            return info.album;
        case Field::Artist:
            return info.artist;
        case Field::Title:
            return info.title;
        case Field::Comment:
            return info.comment;
        case Field::Year:
            break;
    }
    return info.year;
}

// Returns the code it is given and fills the report when one was passed, so each exit states its
// code, problem and reason in one call.
class Outcome {
  public:
    explicit Outcome(TagWriteReport* report) : report_(report) {}
    int operator()(int code, TagWriteProblem problem, std::string reason) {
        if (report_) {
            report_->problem = problem;
            report_->reason = std::move(reason);
        }
        return code;
    }

  private:
    TagWriteReport* report_;
};

std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Copies in chunks of the buffer's size and stops at a short read or a failed write; 150 KiB with
// a 64 KiB buffer goes as 64, 64 and 22 KiB.
bool copyRange(MediaFile& in, platform::LockedNewFile& out, uint64_t pos, uint64_t length,
               std::vector<char>& buffer) {
    while (length > 0) {
        const size_t want = size_t(std::min<uint64_t>(length, buffer.size()));
        const size_t got = in.readAt(pos, buffer.data(), want);
        if (got < want) return false;
        if (!out.write(std::string_view(buffer.data(), got))) return false;
        pos += got;
        length -= got;
    }
    return true;
}

// "a/b" gives "a", "/b" gives "/", and "b" gives ".".
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Makes the temporary's path absolute, which removeStaleTagTemporaries requires of a recorded
// path.
std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    return platform::currentDirectory() + "/" + path;
}

// What the new tag is made of, besides the audio.
struct NewTag {
    std::string head;  // header and extended header
    // Pointers into L.frames, in their original order; the layout must outlive the tag.
    std::vector<const id3::OldFrame*> kept;
    // New frames of the rewritten fields, in kFieldOrder.
    std::string managed;
    std::string footer;
    uint64_t keptBytes = 0;
};

// Decides, field by field, which old frames stay and which frames are new.
// False (with a reason) when a value is too large for the version.
bool composeTag(const MediaInfo& info, const TagWriteRequest& request, const id3::TagLayout& L,
                NewTag& tag, std::string& reason) {
    // Without an old ID3v2 tag, a fresh 2.3 tag is made with revision and flags zero.
    const bool fresh = L.kind != id3::TagLayout::Kind::Id3v2;
    const int version = fresh ? 3 : L.version;
    unsigned rewritten = 0;  // the fields whose old frames go
    std::string language = "eng";
    for (Field f : id3::kFieldOrder) {
        const bool asked = request.fields & bitOf(f);
        const MediaText* value = &valueOf(info, f);
        if (!asked) {
            // A leading ID3v1 block is dropped: its values move into the new
            // tag unless the write replaces them.
            if (L.kind != id3::TagLayout::Kind::LeadingId3v1) continue;
            value = &valueOf(L.current, f);
        } else if (*value == valueOf(L.current, f) && !fresh) {
            continue;  // reads as that already: its frames stay as they are
        }
        rewritten |= bitOf(f);
        // A rewritten field with no value loses its old frames and gets no new one, which clears
        // it.
        if (!*value) continue;
        if (f == Field::Comment) {
            // The last replaceable comment frame with a language gives it; otherwise "eng" stays.
            for (const id3::OldFrame& old : L.frames) {
                if (old.field == Field::Comment && !old.keepAlways && !old.language.empty())
                    language = old.language;
            }
        }
        std::string frame = id3::makeFrame(version, f, **value, language, L.unsynchronisedV4);
        if (frame.empty()) {
            reason = "a value is longer than an ID3v2 frame can hold";
            return false;
        }
        tag.managed += frame;
    }
    for (const id3::OldFrame& old : L.frames) {
        // Frames of rewritten fields are dropped unless marked keepAlways; all other frames stay
        // in their old order.
        if (old.field && !old.keepAlways && (rewritten & bitOf(*old.field))) continue;
        tag.kept.push_back(&old);
        tag.keptBytes += old.length;
    }

    // The body size leaves out the ten-byte header and the footer.
    const uint64_t body = L.extended.size() + tag.keptBytes + tag.managed.size();
    if (body > kMaxTagBody) {
        reason = "the new tag would be larger than an ID3v2 tag can be";
        return false;
    }
    const uint32_t size = id3::toSynchsafe(uint32_t(body));
    auto header = [&](const char* magic) {
        std::string h(magic, 3);
        h.push_back(char(version));
        h.push_back(char(fresh ? 0 : L.revision));
        h.push_back(char(fresh ? 0 : L.flags));
        // The size bytes are written big-endian from the value already made synchsafe.
        for (int i = 3; i >= 0; --i) h.push_back(char((size >> (8 * i)) & 0xFF));
        return h;
    };
    tag.head = header("ID3") + L.extended;
    // The footer is written only when the old tag had one, and the copied flags keep 0x10 set to
    // match.
    if (!fresh && L.footer) tag.footer = header("3DI");
    return true;
}

}  // namespace

// Accepts exactly four ASCII digits.
bool isId3Year(std::string_view text) {
    if (text.size() != 4) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Appends one frame per field that has a value and returns offset advanced by the bytes appended.
// A null info leaves both out and offset unchanged.
uint64_t WriteId3v2Frames(std::string& out, uint64_t offset, const MediaInfo* info, int version) {
    if (!info) return offset;
    for (Field f : id3::kFieldOrder) {
        const MediaText& value = valueOf(*info, f);
        if (!value) continue;
        const std::string frame = id3::makeFrame(version, f, *value);
        out += frame;
        offset += frame.size();
    }
    return offset;
}

unsigned tagFieldsSet(const MediaInfo& info) {
    unsigned fields = 0;
    for (Field f : id3::kFieldOrder) {
        if (valueOf(info, f)) fields |= bitOf(f);
    }
    return fields;
}

// Writes every field that has a value, and gives no report.
int WriteId3v2Tag(const MediaInfo* info, const std::string& path, const TagWriteFault& fault) {
    TagWriteRequest request;
    request.fault = fault;
    request.fields = info ? tagFieldsSet(*info) : 0;
    return WriteId3v2Tag(info, path, request, nullptr);
}

// Returns 0 on success. It returns 1 when the file is refused or was changed by another program,
// and -1 or -2 when opening, reading, creating or writing fails. It returns 2 when memory runs
// out. Every check comes before the temporary is created.
int WriteId3v2Tag(const MediaInfo* info, const std::string& path, const TagWriteRequest& request,
                  TagWriteReport* report) {
    Outcome done(report);
    // A test fault stops the write at the named step and takes the same exit a real failure would.
    auto failsAt = [&](TagWriteStep step) { return request.fault && request.fault(step); };
    if (!info) return done(-1, TagWriteProblem::NoRecord, "no tag values were given");
    if ((request.fields & kTagYear) && info->year && !isId3Year(*info->year))
        return done(-1, TagWriteProblem::NotAYear,
                    "the year \"" + *info->year + "\" is not a year of four digits");
    try {
        // Links are resolved so that the replacement lands on the file itself rather than on the
        // link.
        const std::string target = platform::resolveLinks(path);
        MediaFile in;
        if (failsAt(TagWriteStep::OpenSource) || !in.open(target)) {
            if (platform::isDirectory(target))
                return done(-1, TagWriteProblem::NotAFile, "it is a folder, not a file");
            return done(-1, TagWriteProblem::CannotRead, systemError("it cannot be opened"));
        }
        platform::FileIdentity original;
        if (!in.identify(original))
            return done(-1, TagWriteProblem::CannotRead, systemError("it cannot be examined"));
        if (!original.regular)
            return done(-1, TagWriteProblem::NotAFile, "it is not a regular file");
        // The file is replaced, not written in place: a file the user may
        // not write to must stay as it is all the same.
        if (!platform::mayWrite(target))
            return done(-1, TagWriteProblem::NotWritable, systemError("it may not be written"));
        if (original.links > 1)
            return done(1, TagWriteProblem::SeveralLinks,
                        "it has " + std::to_string(original.links) +
                            " names (hard links); a new copy would leave the other names with "
                            "the old tag");
        uint64_t size = 0;
        if (!in.size(size))
            return done(-2, TagWriteProblem::CannotRead, systemError("its size cannot be taken"));

        id3::TagLayout layout;
        std::string why;
        if (failsAt(TagWriteStep::ReadHead))
            return done(-1, TagWriteProblem::CannotRead, "its tag cannot be read");
        switch (id3::readTagLayout(in, size, layout, why)) {
            case id3::LayoutResult::Ok:
                break;
            case id3::LayoutResult::Unsupported:
                return done(1, TagWriteProblem::UnsupportedTag, why);
            case id3::LayoutResult::Damaged:
                return done(1, TagWriteProblem::DamagedTag, why);
            case id3::LayoutResult::TooLarge:
                return done(1, TagWriteProblem::TagTooLarge, why);
            case id3::LayoutResult::ReadFailed:
                return done(-1, TagWriteProblem::CannotRead, "its tag cannot be read whole");
            case id3::LayoutResult::OutOfMemory:
                return done(2, TagWriteProblem::OutOfMemory, "out of memory");
        }
        NewTag tag;
        if (!composeTag(*info, request, layout, tag, why))
            return done(1, TagWriteProblem::TagTooLarge, why);

        // Left-overs of writes that were killed go first.
        removeAbandonedTagTemporaries(folderOf(target));

        // The record of this write lets the next start find the temporary
        // should the process die; without it the next write here still does.
        platform::LockedNewFile record;
        platform::LockedNewFile out;
        const std::string recordFolder = tagWriteRecordFolder();
        const bool recordable = platform::makeDirectories(recordFolder, 0700);
        // Each attempt writes a record first and then creates the temporary. A name already taken
        // (EEXIST) retries with a new token; any other error stops the loop.
        for (int attempt = 0; attempt < kTemporaryAttempts && !out.isOpen(); ++attempt) {
            const std::string token = platform::randomToken();
            const std::string temporary = absolute(tagTemporaryPath(target, token));
            if (recordable && record.create(recordFolder + "/" + token + ".pending"))
                record.write(temporary);
            if (failsAt(TagWriteStep::CreateTemp)) break;
            if (out.create(temporary)) break;
            // errno is saved around discard because systemError reads it later.
            const int error = errno;
            record.discard();
            errno = error;
            if (error != EEXIST) break;
        }
        if (!out.isOpen())
            return done(-2, TagWriteProblem::CannotCreateCopy,
                        systemError("a new copy cannot be created beside it"));

        std::vector<char> buffer(kCopyChunk);
        const auto writeFailed = [&] {
            return done(-2, TagWriteProblem::WriteFailed,
                        systemError("writing the new copy failed"));
        };
        // The new file is written in this order: header and extended header, kept frames, new
        // frames, footer, then the audio from audioFrom to the end.
        if (failsAt(TagWriteStep::WriteTag) || !out.write(tag.head)) return writeFailed();
        for (const id3::OldFrame* frame : tag.kept) {
            // A restored tag's kept frames come from the restored bytes, so they are written
            // without the old tag-wide unsynchronisation, whose flag was cleared.
            if (layout.memory) {
                if (!out.write(std::string_view(*layout.memory)
                                   .substr(size_t(frame->pos), size_t(frame->length))))
                    return writeFailed();
            } else if (!copyRange(in, out, frame->pos, frame->length, buffer)) {
                return writeFailed();
            }
        }
        if (!out.write(tag.managed) || !out.write(tag.footer)) return writeFailed();
        if (failsAt(TagWriteStep::CopyAudio) ||
            !copyRange(in, out, layout.audioFrom, size - layout.audioFrom, buffer))
            return writeFailed();
        // The source is closed before the temporary replaces it.
        in.close();
        if (failsAt(TagWriteStep::Commit)) return writeFailed();
        // The replacement is given the original's identity; TargetChanged means the file on disk
        // is no longer the one that was read.
        switch (out.replace(target, original)) {
            case platform::LockedNewFile::Replace::Done:
                return done(0, TagWriteProblem::None, "");
            case platform::LockedNewFile::Replace::TargetChanged:
                return done(1, TagWriteProblem::FileChanged,
                            "another program replaced or changed it meanwhile; it was left as "
                            "that program wrote it");
            case platform::LockedNewFile::Replace::OwnerNotKept:
                return done(1, TagWriteProblem::OwnerNotKept,
                            "it belongs to another user, and a new copy could not be given its "
                            "owner and group");
            case platform::LockedNewFile::Replace::Failed:
                break;
        }
        return done(-2, TagWriteProblem::WriteFailed, systemError("replacing it failed"));
    } catch (const std::bad_alloc&) {
        return done(2, TagWriteProblem::OutOfMemory, "out of memory");
    }
}

}  // namespace velloran::media
