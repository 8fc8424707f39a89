// velloran-cli add, refresh, refresh-all, delete, delete-all and folders: the
// Shared Folder page's catalogue commands for a program folder, through the
// same core as the page. Each writing command ends with the publish, as the
// page's do; Ctrl-C cancels a scan the way the Cancel button does (the working
// copy goes back to the published file). While a control panel (the desktop
// program or `serve`) runs in the program folder, the writing commands are
// handed over to it and run by its page; they print the same either way.
#include "app/scan_type_list.h"
#include "app/folders.h"
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/queries.h"
#include "catalogue/db/subfolder_is_empty.h"
#include "catalogue/db/writer_lock.h"
#include "catalogue/page/catalogue_request.h"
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
#include "shell/handover/handover_client.h"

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

namespace scan = catalogue::scan;
namespace page = catalogue::page;
namespace db = catalogue::db;

std::atomic<bool> interrupted{false};

extern "C" void onInterrupt(int) {
    interrupted.store(true);
    scan::CancelFlag.store(1);
}

// Shows a job's counts as it goes, on a terminal: the job of this process,
// or the reports of the panel that runs it.
class ProgressPrinter final : public scan::ScanObserver,
                              public catalogue::publish::PublishObserver {
  public:
    explicit ProgressPrinter(bool show) : show_(show) {}

    // The job hands the counts on at most every 50 ms.
    void scanProgress(const scan::ScanProgress& progress) override {
        files_ = progress.files;
        folders_ = progress.folders;
        current_ = progress.folder;
        maybeShow();
    }
    void setStatusText(const std::string& text) override { line(text); }
    void publishStatus(const std::string& text) override { line(text); }

    void finish() {
        if (shown_) std::fprintf(stderr, "\r\033[K");
        shown_ = false;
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
    long files_ = 0, folders_ = 0;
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
    // One writer of the catalogue at a time: a watch, or another command,
    // finishes what it is writing first. Ctrl-C (caught by execute) gives up
    // the wait.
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

// What a request came to, printed the same whether this process ran it or
// the running control panel did. `what` names a scan command in its summary.
int report(const Session& s, const page::CatalogueRequest& request,
           const page::CatalogueOutcome& outcome, ProgressPrinter& progress,
           std::chrono::steady_clock::time_point start, const std::string& what) {
    progress.finish();
    switch (outcome.status) {
        case page::RequestStatus::NotShared:
            std::fprintf(stderr,
                         "velloran-cli %s: %s is not a shared folder (see velloran-cli folders)\n",
                         s.command, outcome.folder.c_str());
            return kExitFailed;
        case page::RequestStatus::Refused:
            std::fprintf(stderr,
                         "velloran-cli add: %s is already shared, or lies inside a shared folder "
                         "and holds catalogued media; nothing was changed\n",
                         request.folders.empty() ? "" : request.folders[0].c_str());
            return kExitRefused;
        case page::RequestStatus::Nothing:
            if (!s.options.quiet) std::printf("no shared folders: nothing to refresh\n");
            return kExitOk;
        case page::RequestStatus::WriteFailed:
            std::fprintf(stderr,
                         "velloran-cli %s: the working copy %s could not be written (see the "
                         "lines above); the published catalogue is unchanged\n",
                         s.command, db::kWorkingCatalogue);
            return kExitFailed;
        case page::RequestStatus::Cancelled:
            std::fprintf(stderr,
                         "velloran-cli %s: cancelled; the catalogue is as it was before the "
                         "command\n",
                         s.command);
            return kExitRefused;
        case page::RequestStatus::PublishFailed:
            std::fprintf(stderr, "velloran-cli %s: the catalogue could not be published to %s\n",
                         s.command, db::kPublishedCatalogue);
            return kExitFailed;
        case page::RequestStatus::Done:
            break;
    }
    if (request.kind == page::RequestKind::Delete) {
        if (!s.options.quiet)
            for (const auto& f : outcome.deleted) std::printf("deleted %s\n", f.c_str());
        return kExitOk;
    }
    if (request.kind == page::RequestKind::DeleteAll) {
        if (!s.options.quiet)
            std::printf("deleted all %s\n",
                        countOf(outcome.sharedFolders, "shared folder", "shared folders").c_str());
        return kExitOk;
    }
    if (!s.options.quiet) {
        std::string breakdown = std::to_string(outcome.audio) + " audio, " +
                                std::to_string(outcome.video) + " video, " +
                                countOf(outcome.pictures, "picture", "pictures");
        std::printf("%s: %s (%s), %s, %.1f s\n", what.c_str(),
                    countOf(outcome.files, "file", "files").c_str(), breakdown.c_str(),
                    countOf(outcome.folders, "folder", "folders").c_str(), secondsSince(start));
        if (outcome.leftOut > 0) {
            std::printf(
                "left out: %ld entries that cannot be served (velloran-cli errors lists them)\n",
                outcome.leftOut);
        }
    }
    if (!outcome.unreachable.empty()) {
        // Said even with --quiet: the catalogue is not what the folders hold.
        std::fprintf(stderr, "velloran-cli %s: %s\n", s.command,
                     page::unreachableFoldersWarning(outcome.unreachable).c_str());
        return kExitFailed;
    }
    return kExitOk;
}

bool showProgress(const Session& s) {
    return !s.options.quiet && platform::isTerminal(stderr);
}

// The summary's lead words of a scan command.
std::string summaryWhat(const page::CatalogueRequest& request,
                        const page::CatalogueOutcome& outcome) {
    switch (request.kind) {
        case page::RequestKind::Add:
            return "added " + request.folders[0] + " (" + request.name + ")";
        case page::RequestKind::Refresh:
            return "refreshed " +
                   countOf(long(request.folders.size()), "shared folder", "shared folders");
        case page::RequestKind::RefreshAll:
            return "refreshed all " +
                   countOf(outcome.sharedFolders, "shared folder", "shared folders");
        default:
            return {};
    }
}

// Runs `request`: handed over to the control panel that runs in this program
// folder, which runs it as its Shared Folder page would, or here when none
// runs. `rebuildWhenNeeded` as for prepare().
int execute(Session& s, const page::CatalogueRequest& request, bool rebuildWhenNeeded) {
    auto start = std::chrono::steady_clock::now();
    catchInterrupt();
    {
        ProgressPrinter progress(showProgress(s));
        using shell::handover::HandoverResult;
        shell::handover::HandoverReply reply = shell::handover::handOverToPanel(
            request, platform::currentDirectory(), &progress, interrupted);
        switch (reply.result) {
            case HandoverResult::Done:
                return report(s, request, reply.outcome, progress, start,
                              summaryWhat(request, reply.outcome));
            case HandoverResult::NoAnswer:
                progress.finish();
                std::fprintf(
                    stderr,
                    "velloran-cli %s: the control panel running in this program folder "
                    "(\"%s\") did not answer within %g s; nothing was changed. Try "
                    "again, or stop it\n",
                    s.command, reply.panelTitle.c_str(),
                    std::chrono::duration<double>(shell::handover::answerTimeout()).count());
                return kExitFailed;
            case HandoverResult::PanelEnded:
                progress.finish();
                std::fprintf(stderr,
                             "velloran-cli %s: the control panel ended before the command was "
                             "finished; the catalogue is as its last publish left it (see "
                             "velloran-cli folders)\n",
                             s.command);
                return kExitFailed;
            case HandoverResult::NoPanel:
            case HandoverResult::Declined:
                break;  // no panel here takes catalogue commands: run it here
        }
    }

    if (!prepare(s, rebuildWhenNeeded)) return kExitRefused;
    ProgressPrinter progress(showProgress(s));
    auto& indexer = catalogue::videoindex::VideoIndexController::instance();
    bool adding = request.kind == page::RequestKind::Add;
    scan::ScanJobs jobs({&s.list, &s.watcher, &progress, adding ? &indexer : nullptr, {}, {}});
    page::CatalogueOutcome outcome = page::runCatalogueRequest(
        {jobs, s.list, s.watcher, &progress}, request, nullptr, [] { return interrupted.load(); });
    int code = report(s, request, outcome, progress, start, summaryWhat(request, outcome));
    if (adding && code == kExitOk && indexer.running()) {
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
    return execute(s, {page::RequestKind::Add, {path}, name}, true);
}

std::vector<std::string> folderArguments(const Session& s) {
    std::vector<std::string> folders;
    for (const auto& a : s.args) folders.push_back(folderArgument(s, a));
    return folders;
}

int runRefreshCommand(const std::vector<std::string>& args, bool all) {
    Session s(all ? "refresh-all" : "refresh");
    if (int code = all ? parseCommon(s, kRefreshAllUsage, args, 0, 0)
                       : parseCommon(s, kRefreshUsage, args, 1, SIZE_MAX);
        code >= 0)
        return code;
    if (all) return execute(s, {page::RequestKind::RefreshAll, {}, {}}, false);
    return execute(s, {page::RequestKind::Refresh, folderArguments(s), {}}, true);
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
    return execute(s, {page::RequestKind::Delete, folderArguments(s), {}}, true);
}

int runDeleteAll(const std::vector<std::string>& args) {
    Session s("delete-all");
    if (int code = parseCommon(s, kDeleteAllUsage, args, 0, 0); code >= 0) return code;
    return execute(s, {page::RequestKind::DeleteAll, {}, {}}, false);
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
