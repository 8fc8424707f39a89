/*
 * Keeps a small registry-like store of keys and typed values, one text file per hive, matching key
 * paths and value names without regard to ASCII case. Every call loads the whole file into a Store
 * map. Reads work on that copy, while each change takes the hive lock, reloads, edits the map and
 * saves it back whole. Both value setters go through setValue. regCreateKey tries a look without
 * the lock first and locks only when the key seems missing.
 */
#include "platform/registry.h"

#include <charconv>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text.h"

// The store of a hive is one text file, "<hive>.reg" in registryDirectory():
//
//   # velloran registry 1
//   [Software\Vu Zodorarod\Scheduler\Setting]
//   "Name"=sz:"text"
//   "Count"=dword:0000001e
//
// Every key is listed, its parents included, so that "has subkeys" is a look
// at the list. Control characters, '%', '"' and ']' in key paths, names and
// texts are written as %XX. A change reads, edits and atomically replaces the
// file while holding an exclusive flock on "<hive>.lock", so writers in
// several processes never lose each other's changes; readers need no lock,
// as the file is only ever replaced whole.

namespace velloran::platform {

namespace {

// Either text or dword holds the value, as isDword says; the other field keeps its default.
struct Value {
    std::string name;
    bool isDword = false;
    std::string text;
    uint32_t dword = 0;
};

struct Key {
    std::string path;  // as first created
    std::vector<Value> values;
};

// Keys by their lower-cased path ("" is the hive's root).
using Store = std::map<std::string, Key>;

const char* hiveName(Hive hive) {
    return hive == Hive::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

std::string storePath(Hive hive) {
    return joinPath(registryDirectory(), std::string(hiveName(hive)) + ".reg");
}

// "\a\\b\" and "a\b" name the same key.
std::string normalizeKey(std::string_view key) {
    // Empty parts are dropped, so leading, trailing and doubled backslashes vanish, and "" and "\"
    // both give the root "". The loop runs up to pos == size so the part after the last backslash
    // is kept.
    std::string out;
    size_t pos = 0;
    while (pos <= key.size()) {
        size_t end = key.find('\\', pos);
        if (end == std::string_view::npos) end = key.size();
        if (end > pos) {
            if (!out.empty()) out += '\\';
            out.append(key.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return out;
}

// "name"=sz:"text" or "name"=dword:hex; false for anything else.
bool parseValue(std::string_view line, Value& value) {
    // The name ends at the first quote, which works because save escapes quotes inside names. A
    // dword takes one to eight hex digits that must all be used: "0000001e" gives 30, and "1g" is
    // refused.
    if (line.size() < 2 || line.front() != '"') return false;
    const size_t close = line.find('"', 1);
    if (close == std::string_view::npos) return false;
    value.name = percentUnescape(line.substr(1, close - 1));
    std::string_view rest = line.substr(close + 1);
    if (rest.substr(0, 4) == "=sz:") {
        rest.remove_prefix(4);
        if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') return false;
        value.isDword = false;
        value.text = percentUnescape(rest.substr(1, rest.size() - 2));
        return true;
    }
    if (rest.substr(0, 7) == "=dword:") {
        rest.remove_prefix(7);
        if (rest.empty() || rest.size() > 8) return false;
        uint32_t number = 0;
        auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number, 16);
        if (ec != std::errc() || end != rest.data() + rest.size()) return false;
        value.isDword = true;
        value.dword = number;
        return true;
    }
    return false;
}

// False when the file exists but cannot be read; a missing file is an empty
// hive. Lines that cannot be understood are skipped.
bool load(Hive hive, Store& store) {
    // The root key is always present, even for an empty or missing hive.
    store.clear();
    store[""] = Key{};
    std::string text;
    const std::string path = storePath(hive);
    // A failed read counts as success only when the file is missing; any other failure fails the
    // call rather than looking empty.
    if (!readFile(path, text)) return access(path.c_str(), F_OK) != 0 && errno == ENOENT;
    Key* current = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        // A trailing \r is dropped so files with CRLF line ends read the same.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line.front() == '[' && line.back() == ']') {
            const std::string path = normalizeKey(percentUnescape(line.substr(1, line.size() - 2)));
            // Sections whose paths differ only in case, or that appear twice, merge into one Key
            // that keeps the first spelling.
            Key& key = store[toLowerAscii(path)];
            if (key.path.empty()) key.path = path;
            current = &key;
            continue;
        }
        Value value;
        // Lines before the first section, the header included, are dropped because current is
        // still null.
        if (current && parseValue(line, value)) current->values.push_back(std::move(value));
    }
    return true;
}

bool save(Hive hive, const Store& store) {
    std::string text = "# velloran registry 1\n";
    // The map is ordered by lower-cased path, so a parent is written before its children. The root
    // is written as "[]", which loads back as "".
    for (const auto& [lower, key] : store) {
        text += "[" + percentEscape(key.path, "\"]") + "]\n";
        for (const Value& v : key.values) {
            text += "\"" + percentEscape(v.name, "\"]") + "\"=";
            if (v.isDword) {
                char hex[16];
                // %08x pads to eight digits, so 30 becomes 0000001e, which parseValue accepts.
                std::snprintf(hex, sizeof hex, "dword:%08x\n", v.dword);
                text += hex;
            } else {
                text += "sz:\"" + percentEscape(v.text, "\"]") + "\"\n";
            }
        }
    }
    return writeFileAtomic(storePath(hive), text);
}

// Holds the hive's write lock for a read-modify-write.
class HiveLock {
  public:
    // The lock lives in its own file, which save never replaces, so every process flocks the same
    // file; it is held until the descriptor closes in the destructor.
    explicit HiveLock(Hive hive) {
        const std::string path =
            joinPath(registryDirectory(), std::string(hiveName(hive)) + ".lock");
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return;
        int rc;
        do {
            rc = flock(fd_, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        // On any failure fd_ stays -1 and ok() is false; callers then return kRegFailed instead of
        // writing without the lock.
        if (rc != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~HiveLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Adds each level of the path: "A\B\C" adds a, a\b and a\b\c, spelled "A", "A\B" and "A\B\C". A
// level that already exists keeps its own spelling.
void addKeyWithParents(Store& store, const std::string& path) {
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('\\', pos + 1);
        const std::string level = path.substr(0, pos);
        Key& key = store[toLowerAscii(level)];
        if (key.path.empty()) key.path = level;
    }
}

bool hasSubkeys(const Store& store, const std::string& lower) {
    const std::string prefix = lower.empty() ? "" : lower + "\\";
    // Scans every key after lower in map order for one that starts with lower plus a backslash, so
    // "a b", which sorts after "a", is not a subkey of it. For the root the prefix is "" and any
    // other key counts.
    for (auto it = store.upper_bound(lower); it != store.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

const Value* findValue(const Store& store, std::string_view key, std::string_view name) {
    const auto it = store.find(toLowerAscii(normalizeKey(key)));
    if (it == store.end()) return nullptr;
    for (const Value& v : it->second.values) {
        if (equalsIgnoreCase(v.name, name)) return &v;
    }
    return nullptr;
}

// The lock is held across load and save, so a change from another process cannot land between them
// and be lost.
RegResult setValue(Hive hive, std::string_view key, Value value) {
    HiveLock lock(hive);
    Store store;
    if (!lock.ok() || !load(hive, store)) return kRegFailed;
    const std::string path = normalizeKey(key);
    // An empty key writes into the root, which load always provides.
    if (!path.empty()) addKeyWithParents(store, path);
    Key& target = store[toLowerAscii(path)];
    bool replaced = false;
    for (Value& v : target.values) {
        if (equalsIgnoreCase(v.name, value.name)) {
            // A replaced value keeps its stored spelling of the name and may change from text to
            // dword or back.
            value.name = v.name;
            v = std::move(value);
            replaced = true;
            break;
        }
    }
    if (!replaced) target.values.push_back(std::move(value));
    return save(hive, store) ? kRegOk : kRegFailed;
}

}  // namespace

RegResult regCreateKey(Hive hive, std::string_view key) {
    const std::string path = normalizeKey(key);
    Store store;
    // A key that already exists returns without the lock. When it looks missing, the hive is
    // loaded again under the lock, since another process may have created the key in between.
    if (load(hive, store) && store.count(toLowerAscii(path))) return kRegOk;
    HiveLock lock(hive);
    if (!lock.ok() || !load(hive, store)) return kRegFailed;
    if (path.empty() || store.count(toLowerAscii(path))) return kRegOk;
    addKeyWithParents(store, path);
    return save(hive, store) ? kRegOk : kRegFailed;
}

bool regKeyExists(Hive hive, std::string_view key) {
    Store store;
    return load(hive, store) && store.count(toLowerAscii(normalizeKey(key))) > 0;
}

RegResult regDeleteKey(Hive hive, std::string_view key) {
    const std::string lower = toLowerAscii(normalizeKey(key));
    // The root cannot be deleted. Elsewhere only a key without subkeys can be deleted, and its
    // values go with it.
    if (lower.empty()) return kRegAccessDenied;  // the hive itself
    HiveLock lock(hive);
    Store store;
    if (!lock.ok() || !load(hive, store)) return kRegFailed;
    if (!store.count(lower)) return kRegNotFound;
    if (hasSubkeys(store, lower)) return kRegAccessDenied;
    store.erase(lower);
    return save(hive, store) ? kRegOk : kRegFailed;
}

RegResult regSetString(Hive hive, std::string_view key, std::string_view name,
                       std::string_view value) {
    Value v;
    v.name = std::string(name);
    v.text = std::string(value);
    return setValue(hive, key, std::move(v));
}

RegResult regSetDword(Hive hive, std::string_view key, std::string_view name, uint32_t value) {
    Value v;
    v.name = std::string(name);
    v.isDword = true;
    v.dword = value;
    return setValue(hive, key, std::move(v));
}

// nullopt covers three cases alike: an unreadable hive, a missing key or value, and a value of the
// other type.
std::optional<std::string> regGetString(Hive hive, std::string_view key, std::string_view name) {
    Store store;
    if (!load(hive, store)) return std::nullopt;
    const Value* v = findValue(store, key, name);
    if (!v || v->isDword) return std::nullopt;
    return v->text;
}

std::optional<uint32_t> regGetDword(Hive hive, std::string_view key, std::string_view name) {
    Store store;
    if (!load(hive, store)) return std::nullopt;
    const Value* v = findValue(store, key, name);
    if (!v || !v->isDword) return std::nullopt;
    return v->dword;
}

}  // namespace velloran::platform
