/*
 * Encodes and decodes the hand-over payloads with a small byte Writer and a bounds-checked Reader.
 * Each payload starts with the version byte and then the job id, followed by fields in a fixed
 * order that each encode/decode pair mirrors exactly. A decoder fails on a short read, a wrong
 * version, leftover bytes or an enum byte outside its range. The shared counts helpers keep the
 * five counters in one order for both progress and outcome.
 */
#include "shell/handover/handover_wire.h"


namespace velloran::shell::handover {

namespace {

using catalogue::page::CatalogueOutcome;
using catalogue::page::CatalogueRequest;
using catalogue::page::RequestKind;
using catalogue::page::RequestStatus;
using catalogue::scan::ScanProgress;

// header() refuses any payload whose first byte differs, so both sides must change this together
// whenever the layout changes.
constexpr uint8_t kVersion = 1;
// Far above any real list; a payload asking for more is refused before
// anything is reserved.
constexpr uint32_t kMaxListItems = 100000;

// Numbers go out least significant byte first: u32(0x01020304) writes 04 03 02 01. text and list
// put a u32 count before their contents.
class Writer {
  public:
    void u8(uint8_t v) { bytes_.push_back(v); }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
    }
    // The value passes through int64_t, so -1 is sent as eight 0xFF bytes and Reader::i64 gives -1
    // back on both 32- and 64-bit long.
    void i64(long v) { u64(uint64_t(int64_t(v))); }
    void text(const std::string& s) {
        u32(uint32_t(s.size()));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
    }
    void list(const std::vector<std::string>& items) {
        u32(uint32_t(items.size()));
        for (const std::string& s : items) text(s);
    }
    std::vector<uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
};

// Each read checks the bytes left (size_ - at_) first. at_ only moves past bytes already checked,
// so that difference never wraps. A short read returns false without advancing, which stops a
// decoder's && chain at the first failure.
class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool u8(uint8_t& v) {
        if (size_ - at_ < 1) return false;
        v = data_[at_++];
        return true;
    }
    bool u32(uint32_t& v) {
        if (size_ - at_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(data_[at_ + i]) << (8 * i);
        at_ += 4;
        return true;
    }
    bool u64(uint64_t& v) {
        if (size_ - at_ < 8) return false;
        v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t(data_[at_ + i]) << (8 * i);
        at_ += 8;
        return true;
    }
    bool i64(long& v) {
        uint64_t u = 0;
        if (!u64(u)) return false;
        v = long(int64_t(u));
        return true;
    }
    bool text(std::string& s) {
        uint32_t n = 0;
        // The length is checked against the bytes left before assign, so a length of 0xFFFFFFFF in
        // a 10-byte payload fails instead of reading past the end.
        if (!u32(n) || size_ - at_ < n) return false;
        s.assign(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return true;
    }
    bool list(std::vector<std::string>& items) {
        uint32_t n = 0;
        // Every item needs at least its 4-byte length, so 40 bytes left allow at most 10 items;
        // this bounds resize before any text is read.
        if (!u32(n) || n > kMaxListItems || n > (size_ - at_) / 4) return false;
        items.resize(n);
        for (std::string& s : items)
            if (!text(s)) return false;
        return true;
    }
    bool header() {
        uint8_t version = 0;
        return u8(version) && version == kVersion;
    }
    // Decoders require it, so trailing bytes make the whole payload invalid.
    bool atEnd() const { return at_ == size_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Files, folders, audio, video, pictures: the reading overload below must keep this same order.
void counts(Writer& w, long files, long folders, long audio, long video, long pictures) {
    w.i64(files);
    w.i64(folders);
    w.i64(audio);
    w.i64(video);
    w.i64(pictures);
}

bool counts(Reader& r, long& files, long& folders, long& audio, long& video, long& pictures) {
    return r.i64(files) && r.i64(folders) && r.i64(audio) && r.i64(video) && r.i64(pictures);
}

}  // namespace

// True for exactly the five hand-over ids, so a window can tell these payloads apart from its
// other WM_COPYDATA traffic.
bool isHandoverMessage(uint64_t copyDataId) {
    return copyDataId == kCopyDataCatalogueRequest || copyDataId == kCopyDataCatalogueCancel ||
           copyDataId == kCopyDataJobProgress || copyDataId == kCopyDataJobStatus ||
           copyDataId == kCopyDataJobOutcome;
}

std::vector<uint8_t> encodeRequest(const RequestMessage& m) {
    Writer w;
    w.u8(kVersion);
    w.text(m.jobId);
    w.text(m.replyTitle);
    w.text(m.programFolder);
    w.u64(m.deadlineMs);
    w.u8(uint8_t(m.request.kind));
    w.text(m.request.name);
    w.list(m.request.folders);
    return w.take();
}

std::optional<RequestMessage> decodeRequest(const uint8_t* data, size_t size) {
    Reader r(data, size);
    RequestMessage m;
    uint8_t kind = 0;
    // Same order as encodeRequest: version, job id, reply title, program folder, deadline, kind,
    // name, folders, then nothing more.
    if (!r.header() || !r.text(m.jobId) || !r.text(m.replyTitle) || !r.text(m.programFolder) ||
        !r.u64(m.deadlineMs) || !r.u8(kind) || !r.text(m.request.name) ||
        !r.list(m.request.folders) || !r.atEnd())
        return std::nullopt;
    // A kind byte outside Add..DeleteAll is refused before the cast, so the decoded kind never
    // comes from outside that range.
    if (kind < uint8_t(RequestKind::Add) || kind > uint8_t(RequestKind::DeleteAll))
        return std::nullopt;
    m.request.kind = RequestKind(kind);
    // Without a job id or reply title the panel could neither address its replies nor have them
    // recognised by the client.
    if (m.jobId.empty() || m.replyTitle.empty()) return std::nullopt;
    return m;
}

// Serves both payload kinds: a cancel sends the job id with an empty text, and a status line sends
// the line itself.
std::vector<uint8_t> encodeText(const std::string& jobId, const std::string& text) {
    Writer w;
    w.u8(kVersion);
    w.text(jobId);
    w.text(text);
    return w.take();
}

std::optional<std::pair<std::string, std::string>> decodeText(const uint8_t* data, size_t size) {
    Reader r(data, size);
    std::pair<std::string, std::string> out;
    if (!r.header() || !r.text(out.first) || !r.text(out.second) || !r.atEnd()) return std::nullopt;
    return out;
}

// Version, job id, the five counts, then the folder being scanned.
std::vector<uint8_t> encodeProgress(const std::string& jobId, const ScanProgress& p) {
    Writer w;
    w.u8(kVersion);
    w.text(jobId);
    counts(w, p.files, p.folders, p.audio, p.video, p.pictures);
    w.text(p.folder);
    return w.take();
}

std::optional<std::pair<std::string, ScanProgress>> decodeProgress(const uint8_t* data,
                                                                   size_t size) {
    Reader r(data, size);
    std::pair<std::string, ScanProgress> out;
    ScanProgress& p = out.second;
    if (!r.header() || !r.text(out.first) ||
        !counts(r, p.files, p.folders, p.audio, p.video, p.pictures) || !r.text(p.folder) ||
        !r.atEnd())
        return std::nullopt;
    return out;
}

std::vector<uint8_t> encodeOutcome(const std::string& jobId, const CatalogueOutcome& o) {
    Writer w;
    w.u8(kVersion);
    w.text(jobId);
    w.u8(uint8_t(o.status));
    counts(w, o.files, o.folders, o.audio, o.video, o.pictures);
    w.i64(o.leftOut);
    w.i64(o.sharedFolders);
    w.text(o.folder);
    w.list(o.unreachable);
    w.list(o.deleted);
    return w.take();
}

std::optional<std::pair<std::string, CatalogueOutcome>> decodeOutcome(const uint8_t* data,
                                                                      size_t size) {
    Reader r(data, size);
    std::pair<std::string, CatalogueOutcome> out;
    CatalogueOutcome& o = out.second;
    uint8_t status = 0;
    if (!r.header() || !r.text(out.first) || !r.u8(status) ||
        !counts(r, o.files, o.folders, o.audio, o.video, o.pictures) || !r.i64(o.leftOut) ||
        !r.i64(o.sharedFolders) || !r.text(o.folder) || !r.list(o.unreachable) ||
        !r.list(o.deleted) || !r.atEnd())
        return std::nullopt;
    // Same range rule as the request kind: a status byte outside Done..PublishFailed rejects the
    // whole outcome.
    if (status < uint8_t(RequestStatus::Done) || status > uint8_t(RequestStatus::PublishFailed))
        return std::nullopt;
    o.status = RequestStatus(status);
    return out;
}

}  // namespace velloran::shell::handover
