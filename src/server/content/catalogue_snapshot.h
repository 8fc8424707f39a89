// One state of the published catalogue, held in memory. It is copied from
// "./ares.dll" while the publish mutex is held and then answers every
// request on its own, so the server never holds the mutex while it answers
// the network, and a request sees one catalogue from start to end: a reload
// builds a new snapshot and swaps it in whole.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace velloran::server {

enum class MediaKind { Audio, Video, Image };

struct CatalogueRow {
    MediaKind kind = MediaKind::Audio;
    std::string title;
    std::string genre;   // audio
    std::string artist;  // audio
    std::string album;   // audio; the class of a picture
    std::string parentDir;
    std::string filename;
};

class CatalogueSnapshot {
  public:
    // Copies the catalogue at `path` under the publish mutex. Null with
    // `error` set when it cannot be read.
    static std::shared_ptr<const CatalogueSnapshot> load(const std::string& path,
                                                         std::string& error);
    // A catalogue without rows (before the first good load).
    static std::shared_ptr<const CatalogueSnapshot> empty();
    ~CatalogueSnapshot();
    CatalogueSnapshot(const CatalogueSnapshot&) = delete;
    CatalogueSnapshot& operator=(const CatalogueSnapshot&) = delete;

    // The row whose Filename has this content key; null when none.
    const CatalogueRow* row(uint64_t key) const;
    size_t rowCount() const { return rows_.size(); }
    // The folder (a shared folder or one below it, with its trailing
    // separator) whose path has this content key; null when none.
    const std::string* folder(uint64_t key) const;
    bool hasTable(const std::string& name) const;

    // Runs a query of one text column with the values bound in order (?1,
    // ?2, ...); an empty list when the query fails (a catalogue without the
    // table, say).
    std::vector<std::string> texts(const char* sql, const std::vector<std::string>& values) const;
    // The first column of the first row as a number; 0 when there is none.
    int64_t number(const char* sql, const std::vector<std::string>& values) const;

  private:
    CatalogueSnapshot() = default;
    void indexRows();

    sqlite3* db_ = nullptr;
    std::unordered_map<uint64_t, CatalogueRow> rows_;
    std::unordered_map<uint64_t, std::string> folders_;
};

}  // namespace velloran::server
