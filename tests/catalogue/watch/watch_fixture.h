// A program folder with a shared media folder and a real folder change
// watcher on it, and the catalogue a scan of the media folder gives, for
// comparing rows with what the watcher published.
#pragma once

#include "catalogue/db/statements.h"
#include "catalogue/scan/scan_fixture.h"
#include "catalogue/scan/scan_jobs.h"
#include "catalogue/scan/scanner.h"
#include "catalogue/scan/shared_folder_list.h"
#include "catalogue/watch/folder_watcher.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>

namespace velloran::catalogue::scantest {

using namespace std::chrono_literals;

class RecordingObserver : public watch::WatchObserver {
  public:
    void changeApplied(const watch::AppliedChange& change) override {
        std::lock_guard<std::mutex> lock(mutex);
        applied.push_back(change);
    }
    void burstPublished(long, bool notified) override {
        std::lock_guard<std::mutex> lock(mutex);
        bursts++;
        if (notified) notices++;
    }
    void watchProblem(const std::string& folder, const std::string& reason, long others) override {
        std::lock_guard<std::mutex> lock(mutex);
        problems.push_back(folder + ": " + reason + " +" + std::to_string(others));
    }
    void changesLost(const std::string& folder) override {
        std::lock_guard<std::mutex> lock(mutex);
        lost.push_back(folder);
    }
    void watcherStarted(bool running) override {
        std::lock_guard<std::mutex> lock(mutex);
        started.push_back(running);
    }
    void watcherStopped(long leftOver) override {
        std::lock_guard<std::mutex> lock(mutex);
        stopped.push_back(leftOver);
    }
    template <typename F>
    auto locked(F f) {
        std::lock_guard<std::mutex> lock(mutex);
        return f();
    }
    std::mutex mutex;
    std::vector<watch::AppliedChange> applied;
    std::vector<std::string> problems, lost;
    std::vector<bool> started;
    std::vector<long> stopped;
    int bursts = 0, notices = 0;
};

class WatcherTest : public ProgramFolderTest {
  protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        watch::WatchEnvironment env;
        env.sharedFolders = &list_;
        env.observer = &observer_;
        watcher_ = std::make_unique<watch::FolderWatcher>(env);
    }
    void TearDown() override {
        watcher_.reset();
        ProgramFolderTest::TearDown();
    }

    // Shares media/ through the Add job, which starts the watcher at its end.
    void share() {
        scan::ScanJobs jobs({&list_, watcher_.get(), nullptr, nullptr, {}, {}});
        ASSERT_TRUE(jobs.runAdd(media(), "media"));
        ASSERT_TRUE(watcher_->running());
    }

    int published(const std::string& query, db::SqlParams params = {}) {
        return count(db::kPublishedCatalogue, query, std::move(params));
    }
    int filesNamed(const std::string& path) {
        return published("select count(*) from audio where Filename=?1", {path}) +
               published("select count(*) from video where Filename=?1", {path}) +
               published("select count(*) from image where Filename=?1", {path});
    }

    // Polls until `done` holds (the watcher works on its own thread); the
    // limit is generous because the machine may be busy.
    template <typename F>
    bool eventually(F done, std::chrono::milliseconds limit = 60s) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return done();
    }

    // Every row of the catalogue tables that a scan writes, as sorted texts.
    static std::vector<std::string> catalogueRows(const std::string& file) {
        std::vector<std::string> out;
        for (const char* table : {"audio", "video", "image", "subfolder", "subfolderisempty"}) {
            for (const auto& row : rows(file, std::string("select * from ") + table)) {
                std::string line = table;
                for (const auto& v : row) line += "|" + v;
                out.push_back(line);
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // The rows a scan of the shared media folder writes now, into a
    // catalogue of its own (the walk a refresh makes).
    std::vector<std::string> scanRows() {
        std::string file = root_ + "/scan-" + std::to_string(scans_++) + ".db";
        EXPECT_TRUE(db::createEmptyCatalogue(file));
        db::SqliteDb db;
        EXPECT_EQ(db.open(file), 0);
        db.execute(db::subfolderIsEmptyCreateText());
        db.setSynchronousOff();
        {
            scan::ScanEnvironment env;
            env.sharedFolders = &list_;
            scan::Scanner scanner(db, env);
            scanner.beginBatch();
            scanner.scanFolder(media(), media(), 0);
            scanner.endBatch();
        }
        db.close();
        return catalogueRows(file);
    }

    // Waits until the published catalogue holds exactly the rows of a scan.
    ::testing::AssertionResult publishedEqualsScan(const std::string& what) {
        std::vector<std::string> expected = scanRows();
        if (eventually([&] { return catalogueRows(db::kPublishedCatalogue) == expected; }))
            return ::testing::AssertionSuccess();
        std::vector<std::string> got = catalogueRows(db::kPublishedCatalogue), missing, extra;
        std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(),
                            std::back_inserter(missing));
        std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(),
                            std::back_inserter(extra));
        std::ostringstream s;
        s << what << ": " << missing.size() << " rows missing, " << extra.size()
          << " rows too many";
        for (size_t i = 0; i < missing.size() && i < 5; ++i) s << "\n  missing " << missing[i];
        for (size_t i = 0; i < extra.size() && i < 5; ++i) s << "\n  extra " << extra[i];
        return ::testing::AssertionFailure() << s.str();
    }

    scan::SharedFolderList list_;
    RecordingObserver observer_;
    std::unique_ptr<watch::FolderWatcher> watcher_;
    int scans_ = 0;
};

}  // namespace velloran::catalogue::scantest
