// velloran-cli add, refresh, refresh-all, delete, delete-all and folders: the
// Shared Folder page's catalogue commands for a program folder, through the
// same core as the page. Each writing command ends with the publish, as the
// page's do; Ctrl-C cancels a scan the way the Cancel button does (the working
// copy goes back to the published file).
#include "app/scan_type_list.h"
#include "app/folders.h"
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/queries.h"
#include "catalogue/db/subfolder_is_empty.h"
#include "catalogue/db/writer_lock.h"
#include "catalogue/page/shared_folder_commands.h"
#include "catalogue/page/unreachable_folders.h"
#include "catalogue/publish/publish.h"
#include "catalogue/scan/job_state.h"
#include "catalogue/scan/scan_jobs.h"
#include "catalogue/scan/scanner.h"
#include "catalogue/videoindex/video_index.h"
#include "cli/command.h"
#include "cli/json.h"
#include "cli/program_folder.h"
#include "platform/atomic_file.h"
#include "platform/dir.h"
#include "platform/paths.h"
#include "platform/terminal.h"
#include "platform/text.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velloran::cli {

namespace {

using catalogue::page::CommandResult;
namespace scan = catalogue::scan;
namespace page = catalogue::page;
namespace db = catalogue::db;

std::atomic<bool> interrupted{false};

extern "C" void onInterrupt(int) {
    interrupted.store(true);
    scan::CancelFlag.store(1);
}

// Counts what a job catalogues and, on a terminal, shows it as it goes.
class ProgressPrinter final : public scan::ScanObserver,
                              public catalogue::publish::PublishObserver {
  public:
    explicit ProgressPrinter(bool show) : show_(show) {}

    // The job hands the counts on at most every 50 ms.
    void scanProgress(const scan::ScanProgress& progress) override {
        files_ = progress.files;
        folders_ = progress.folders;
        audio_ = progress.audio;
        video_ = progress.video;
        pictures_ = progress.pictures;
        current_ = progress.folder;
        maybeShow();
    }
    void setStatusText(const std::string& text) override { line(text); }
    void publishStatus(const std::string& text) override { line(text); }

    void finish() {
        if (shown_) std::fprintf(stderr, "\r\033[K");
        shown_ = false;
    }

    long files() const { return files_; }
    long folders() const { return folders_; }
    std::string breakdown() const {
        return std::to_string(audio_) + " audio, " + std::to_string(video_) + " video, " +
               countOf(pictures_, "picture", "pictures");
    }

  private:
    void maybeShow() {
        if (!show_) return;
        std::string folder = current_;
        if (folder.size() > 48) folder = "..." + folder.substr(folder.size() - 45);
        std::fprintf(stderr, "\r\033[K%s, %s  %s", countOf(files_, "file", "files").c_str(),
                     countOf(folders_, "folder", "folders").c_str(), folder.c_str());
        std::fflush(stderr);
        shown_ = true;
    }
    void line(const std::string& text) {
        if (!show_) return;
        std::fprintf(stderr, "\r\033[K%s", text.c_str());
        std::fflush(stderr);
        shown_ = true;
    }

    bool show_;
    bool shown_ = false;
    std::string current_;
    long files_ = 0, folders_ = 0, audio_ = 0, video_ = 0, pictures_ = 0;
};

// The options and the prepared program folder shared by the commands.
struct Session {
    explicit Session(const char* name) : command(name) {}
    const char* command;
    CommonOptions options;
    std::string startDirectory;     // where relative paths are taken from
    std::vector<std::string> args;  // the operands
    Arguments parsed;
    // Held from the take-back of the working copy to the publish.
    std::unique_ptr<db::WriterLock> writer;
    scan::SharedFolderList list;
    scan::NoWatcher watcher;
};

const Usage kAddUsage = {
    "add",
    "PATH",
    "Share a folder and catalogue it, as the Shared Folder page's Add does.",
    {{"--name", nullptr, "NAME", "the name players see (default: the folder's last component)"},
     kDirOption,
     kQuietOption}};
const Usage kRefreshUsage = {
    "refresh", "PATH...", "Catalogue shared folders afresh.", {kDirOption, kQuietOption}};
const Usage kRefreshAllUsage = {
    "refresh-all",
    "",
    "Clear the catalogue and walk every shared folder and the playlist folder again.",
    {kDirOption, kQuietOption}};
const Usage kDeleteUsage = {"delete",
                            "PATH...",
                            "Stop sharing folders; their rows leave the catalogue.",
                            {kDirOption, kQuietOption}};
const Usage kDeleteAllUsage = {
    "delete-all", "", "Stop sharing every folder.", {kDirOption, kQuietOption}};
const Usage kFoldersUsage = {
    "folders",
    "",
    "List the shared folders of the published catalogue with their audio, video and picture "
    "rows.",
    {kJsonOption, kDirOption, kQuietOption}};

// Parses the command line and enters the program folder. Returns -1 to go
// on, or the exit code (after --help, or a message).
int parseCommon(Session& s, const Usage& usage, const std::vector<std::string>& args,
                size_t minOperands, size_t maxOperands) {
    s.startDirectory = platform::currentDirectory();
    Arguments parsed;
    switch (parseArguments(usage, args, parsed)) {
        case kHelpPrinted:
            return kExitOk;
        case kParseFailed:
            return kExitUsage;
        case kParsed:
            break;
    }
    s.parsed = parsed;
    s.args = parsed.operands;
    if (s.args.size() < minOperands)
        return usageError(usage, minOperands == 1 ? "a folder is needed" : "missing arguments");
    if (s.args.size() > maxOperands)
        return usageError(usage, maxOperands == 0 ? "takes no arguments"
                                                  : "too many arguments (" + s.args.back() + ")");
    if (!enterProgramFolder(s.command, parsed, s.options)) return kExitFailed;
    return -1;
}

// A folder argument as the catalogue stores it: absolute (relative ones are
// taken from the directory the command was started in), normalised, with a
// trailing separator.
std::string folderArgument(const Session& s, const std::string& arg) {
    std::filesystem::path p(arg);
    if (!p.is_absolute()) p = std::filesystem::path(s.startDirectory) / p;
    std::string text = p.lexically_normal().string();
    return platform::withTrailingSeparator(text);
}

bool sameContents(const std::string& a, const std::string& b) {
    // A transaction left behind by a crashed writer must be rolled back by
    // the take-back's copy.
    if (platform::fileExists(a + "-journal")) return false;
    return platform::sameFileContents(a, b);
}

void catchInterrupt() {
    interrupted.store(false);
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

// Makes the program folder ready as the page's start does: a published
// catalogue (created empty when missing), the working copy taken back from
// it, the folder table checked, the shared folders read. When the folder
// table had to be created anew and folders are shared, the catalogue is
// rebuilt first, as the page does at its start.
bool prepare(Session& s, bool rebuildWhenNeeded) {
    if (refuseWhileControlPanelRuns(s.command)) return false;
    // One writer of the catalogue at a time: a watch, or another command,
    // finishes what it is writing first. Ctrl-C gives up the wait.
    catchInterrupt();
    s.writer = std::make_unique<db::WriterLock>(
        [&s] {
            if (!s.options.quiet)
                std::fprintf(stderr,
                             "velloran-cli %s: another program is writing this catalogue; "
                             "waiting for it to finish...\n",
                             s.command);
        },
        [] { return interrupted.load(); });
    if (!s.writer->held()) {
        std::fprintf(stderr, "velloran-cli %s: %s\n", s.command,
                     interrupted.load() ? "cancelled while waiting; nothing was changed"
                                        : "the catalogue's lock file cannot be made here");
        return false;
    }
    errno = 0;
    if (!db::ensurePublishedCatalogue()) {
        std::fprintf(stderr, "velloran-cli %s: cannot create the catalogue %s in %s: %s\n",
                     s.command, db::kPublishedCatalogue, platform::currentDirectory().c_str(),
                     errno ? std::strerror(errno) : "the folder cannot be written");
        return false;
    }
    // The working copy starts equal to the published file. It usually is
    // already (every command ends with the publish), and comparing costs far
    // less than rewriting and flushing the whole file.
    if (!sameContents(db::kWorkingCatalogue, db::kPublishedCatalogue)) {
        catalogue::publish::takeBackPublishedCatalogue();
    }
    bool created = db::ensureSubfolderIsEmpty() == 0;
    app::ResetScanTypeList();
    app::createWorkingFolders();
    for (const auto& row : db::listSharedFolders(std::string(db::kPublishedCatalogue))) {
        s.list.append(row.fullPath);
    }
    if (created && rebuildWhenNeeded && !s.list.empty()) {
        if (!s.options.quiet) {
            std::fprintf(stderr, "the catalogue's folder table was renewed: rebuilding it\n");
        }
        scan::ScanJobs jobs({&s.list, &s.watcher, nullptr, nullptr, {}, {}});
        page::rebuildCatalogue(jobs, s.list, s.watcher, true);
    }
    return true;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a scan command's job and reports it. `what` names it in the summary.
int reportJob(Session& s, ProgressPrinter& progress, const scan::ScanJobs& jobs,
              std::chrono::steady_clock::time_point start, const std::string& what) {
    progress.finish();
    scan::JobSummary summary = jobs.lastSummary();
    if (summary.writeFailed) {
        std::fprintf(stderr,
                     "velloran-cli %s: the working copy %s could not be written (see the lines "
                     "above); the published catalogue is unchanged\n",
                     s.command, db::kWorkingCatalogue);
        return kExitFailed;
    }
    if (summary.cancelled || interrupted.load()) {
        std::fprintf(stderr,
                     "velloran-cli %s: cancelled; the catalogue is as it was before the command\n",
                     s.command);
        return kExitRefused;
    }
    if (summary.publishResult != 0) {
        std::fprintf(stderr, "velloran-cli %s: the catalogue could not be published to %s\n",
                     s.command, db::kPublishedCatalogue);
        return kExitFailed;
    }
    if (!s.options.quiet) {
        std::printf("%s: %s (%s), %s, %.1f s\n", what.c_str(),
                    countOf(progress.files(), "file", "files").c_str(),
                    progress.breakdown().c_str(),
                    countOf(progress.folders(), "folder", "folders").c_str(), secondsSince(start));
    }
    if (summary.leftOut > 0 && !s.options.quiet) {
        std::printf(
            "left out: %ld entries that cannot be served (velloran-cli errors lists them)\n",
            summary.leftOut);
    }
    if (!summary.unreachable.empty()) {
        // Said even with --quiet: the catalogue is not what the folders hold.
        std::fprintf(stderr, "velloran-cli %s: %s\n", s.command,
                     page::unreachableFoldersWarning(summary.unreachable).c_str());
        return kExitFailed;
    }
    return kExitOk;
}

bool showProgress(const Session& s) {
    return !s.options.quiet && platform::isTerminal(stderr);
}

int runAdd(const std::vector<std::string>& args) {
    Session s("add");
    if (int code = parseCommon(s, kAddUsage, args, 1, 1); code >= 0) return code;
    std::string name = s.parsed.value("--name");
    std::string path = folderArgument(s, s.args[0]);
    if (!platform::isValidUtf8(path)) {
        std::fprintf(stderr, "velloran-cli add: the folder's path is not UTF-8 text\n");
        return kExitFailed;
    }
    if (!platform::isDirectory(path)) {
        std::fprintf(stderr, "velloran-cli add: %s: %s\n", path.c_str(),
                     platform::fileExists(path.substr(0, path.size() - 1))
                         ? "is a file, not a folder"
                         : "no such folder");
        return kExitFailed;
    }
    if (name.empty()) name = scan::lastComponent(path);
    if (!prepare(s, true)) return kExitRefused;

    auto start = std::chrono::steady_clock::now();
    ProgressPrinter progress(showProgress(s));
    auto& indexer = catalogue::videoindex::VideoIndexController::instance();
    scan::ScanJobs jobs({&s.list, &s.watcher, &progress, &indexer, {}, {}});
    catchInterrupt();
    CommandResult r = page::addFolder(jobs, s.list, s.watcher, path, name, true);
    if (r == CommandResult::Refused) {
        std::fprintf(stderr,
                     "velloran-cli add: %s is already shared, or lies inside a shared folder and "
                     "holds catalogued media; nothing was changed\n",
                     path.c_str());
        return kExitRefused;
    }
    if (r != CommandResult::Started) {
        std::fprintf(stderr, "velloran-cli add: another scan is running\n");
        return kExitRefused;
    }
    int code = reportJob(s, progress, jobs, start, "added " + path + " (" + name + ")");
    if (code == kExitOk && indexer.running()) {
        // The video index runs after every Add; wait for it so that the
        // indexer is not cut off when the command ends.
        bool told = false;
        while (!indexer.waitIdle(std::chrono::milliseconds(300))) {
            if (interrupted.load()) break;
            if (!told && !s.options.quiet) std::fprintf(stderr, "indexing the MPEG videos...\n");
            told = true;
        }
    }
    return code;
}

// Every PATH must be a shared folder; false (after a message) otherwise.
bool listedArguments(Session& s, std::vector<std::string>& folders) {
    for (const auto& a : s.args) {
        std::string folder = folderArgument(s, a);
        if (!s.list.contains(folder)) {
            std::fprintf(stderr,
                         "velloran-cli %s: %s is not a shared folder (see velloran-cli folders)\n",
                         s.command, folder.c_str());
            return false;
        }
        folders.push_back(folder);
    }
    return true;
}

int runRefreshCommand(const std::vector<std::string>& args, bool all) {
    Session s(all ? "refresh-all" : "refresh");
    if (int code = all ? parseCommon(s, kRefreshAllUsage, args, 0, 0)
                       : parseCommon(s, kRefreshUsage, args, 1, SIZE_MAX);
        code >= 0)
        return code;
    if (!prepare(s, !all)) return kExitRefused;
    std::vector<std::string> selected;
    if (!all && !listedArguments(s, selected)) return kExitFailed;

    auto start = std::chrono::steady_clock::now();
    ProgressPrinter progress(showProgress(s));
    scan::ScanJobs jobs({&s.list, &s.watcher, &progress, nullptr, {}, {}});
    catchInterrupt();
    scan::RefreshAllFlag.store(all ? 1 : 0);
    CommandResult r = page::refresh(jobs, s.list, s.watcher, selected, true);
    if (r == CommandResult::Nothing) {
        if (!s.options.quiet) std::printf("no shared folders: nothing to refresh\n");
        return kExitOk;
    }
    if (r != CommandResult::Started) {
        std::fprintf(stderr, "velloran-cli %s: another scan is running\n", s.command);
        return kExitRefused;
    }
    std::string what =
        all ? "refreshed all " + countOf(s.list.size(), "shared folder", "shared folders")
            : "refreshed " + countOf(selected.size(), "shared folder", "shared folders");
    return reportJob(s, progress, jobs, start, what);
}

int runRefresh(const std::vector<std::string>& args) {
    return runRefreshCommand(args, false);
}
int runRefreshAll(const std::vector<std::string>& args) {
    return runRefreshCommand(args, true);
}

int runDelete(const std::vector<std::string>& args) {
    Session s("delete");
    if (int code = parseCommon(s, kDeleteUsage, args, 1, SIZE_MAX); code >= 0) return code;
    if (!prepare(s, true)) return kExitRefused;
    std::vector<std::string> selected;
    if (!listedArguments(s, selected)) return kExitFailed;
    ProgressPrinter progress(false);
    if (page::deleteSelected(s.list, s.watcher, selected, &progress) != CommandResult::Done) {
        std::fprintf(stderr, "velloran-cli delete: another scan is running\n");
        return kExitRefused;
    }
    if (!s.options.quiet) {
        for (const auto& f : selected) std::printf("deleted %s\n", f.c_str());
    }
    return kExitOk;
}

int runDeleteAll(const std::vector<std::string>& args) {
    Session s("delete-all");
    if (int code = parseCommon(s, kDeleteAllUsage, args, 0, 0); code >= 0) return code;
    if (!prepare(s, false)) return kExitRefused;
    size_t n = s.list.size();
    if (page::deleteAll(s.list, s.watcher) != CommandResult::Done) {
        std::fprintf(stderr, "velloran-cli delete-all: another scan is running\n");
        return kExitRefused;
    }
    if (!s.options.quiet)
        std::printf("deleted all %s\n", countOf(n, "shared folder", "shared folders").c_str());
    return kExitOk;
}

int runFolders(const std::vector<std::string>& args) {
    Session s("folders");
    if (int code = parseCommon(s, kFoldersUsage, args, 0, 0); code >= 0) return code;
    db::SqliteDb published;
    if (!platform::fileExists(db::kPublishedCatalogue) ||
        published.openExisting(db::kPublishedCatalogue) != 0) {
        if (!s.options.json && !s.options.quiet) std::printf("no catalogue in this folder\n");
        return kExitOk;
    }
    const std::vector<db::SharedFolderRow> rows = db::listSharedFolders(published);
    std::vector<std::string> paths;
    for (const auto& row : rows) paths.push_back(row.fullPath);
    const std::vector<db::FolderFileCounts> counts =
        db::countFilesPerSharedFolder(published, paths);
    for (size_t i = 0; i < rows.size(); ++i) {
        const db::SharedFolderRow& row = rows[i];
        int audio = counts[i].audio, video = counts[i].video, image = counts[i].image;
        if (s.options.json) {
            std::printf("{\"name\":%s,\"path\":%s,\"audio\":%d,\"video\":%d,\"image\":%d}\n",
                        jsonQuote(row.pathName).c_str(), jsonQuote(row.fullPath).c_str(), audio,
                        video, image);
        } else {
            std::printf("%s\t%s\t%d audio, %d video, %s\n", row.pathName.c_str(),
                        row.fullPath.c_str(), audio, video,
                        countOf(image, "picture", "pictures").c_str());
        }
    }
    return kExitOk;
}

const CommandRegistrar addCommand({"add", "PATH [--name NAME]: share a folder and catalogue it",
                                   runAdd, &kAddUsage});
const CommandRegistrar refreshCommand({"refresh", "PATH...: catalogue shared folders afresh",
                                       runRefresh, &kRefreshUsage});
const CommandRegistrar refreshAllCommand({"refresh-all",
                                          "rebuild the whole catalogue from the shared folders",
                                          runRefreshAll, &kRefreshAllUsage});
const CommandRegistrar deleteCommand({"delete", "PATH...: stop sharing folders", runDelete,
                                      &kDeleteUsage});
const CommandRegistrar deleteAllCommand({"delete-all", "stop sharing every folder", runDeleteAll,
                                         &kDeleteAllUsage});
const CommandRegistrar foldersCommand({"folders",
                                       "[--json]: list the shared folders and their catalogued "
                                       "files",
                                       runFolders, &kFoldersUsage});

}  // namespace

}  // namespace velloran::cli
