// Handing the working copy to the server: "./rereva.dll" replaces
// "./ares.dll" under the named mutex "DBSYNICMUTEX", which the server holds
// while it reads the published file.
//
// The replacement is atomic: the copy is written beside "./ares.dll", flushed
// to disk and renamed over it, so a crash at any moment leaves the old or the
// new catalogue, never a torn one. The working copy is read under a shared
// SQLite lock, so the copy is a consistent state of it even when a writer
// left a transaction behind (the caller closes its writing connection before
// publishing).
#pragma once

#include <atomic>
#include <string>

namespace velloran::catalogue::publish {

// The status line text of a scan job's publish step (not a language text).
inline constexpr char kUpdatingDatabaseText[] = "Updating DATABASE";

class PublishObserver {
  public:
    virtual ~PublishObserver() = default;
    // The status line shows `text`.
    virtual void publishStatus(const std::string& text) = 0;
};

enum PublishResult : int {
    kPublished = 0,   // the target file was replaced
    kCopyFailed = 1,  // the target was left as it was
};

// Plain form (deletes, the watcher): copies the working copy over the
// published file whatever the cancel flag says. The observer, if any, is told
// kUpdatingDatabaseText first.
int publishCatalogue(PublishObserver* observer = nullptr);

// Cancel-aware form (the end of every scan job): tells the observer
// kUpdatingDatabaseText; then, when `cancelFlag` is set, copies the published
// file back over the working copy (undoing the cancelled scan) and clears the
// flag; otherwise publishes forward.
int publishCatalogue(std::atomic<int>& cancelFlag, PublishObserver* observer);

// At page start: the working copy becomes a copy of the published file
// (without the mutex). A missing published file is first created empty from
// the shipped schema, and temporary copies left by a publish that was killed
// half-way are removed.
int takeBackPublishedCatalogue();

// Posts the reload message (6667, both parameters 0) to the server's window
// "AV VararAderav". False (and nothing sent) when there is no such window.
bool notifyServer();

// Compacts the catalogue file (VACUUM) when more than half of its pages are
// free and it has at least kCompactMinPages pages; the forward publish runs it
// on the working copy first. True when it was compacted.
inline constexpr int kCompactMinPages = 16;
bool compactWhenMostlyFree(const std::string& catalogue);

// The copy itself: `from` (an SQLite file, read under a shared lock) replaces
// `to` atomically. kCopyFailed when `from` is missing or not a readable
// database, or the target cannot be written; `to` is then untouched.
int copyCatalogueFile(const std::string& from, const std::string& to);

}  // namespace velloran::catalogue::publish
