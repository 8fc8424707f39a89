// velloran-cli serve: the control panel for a machine without a desktop. It
// starts up as the desktop program does (exit flag, server name file, working
// folders, the instance mutexes), launches the media server and watches it,
// prints the server's reports as they arrive, and on SIGINT or SIGTERM runs
// the Exit sequence (exit flag, server closed).
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/velloran_app.h"
#include "catalogue/watch/catalogue_keeper.h"
#include "cli/command.h"
#include "cli/json.h"
#include "cli/program_folder.h"
#include "cli/timestamp.h"
#include "platform/process.h"
#include "platform/text.h"
#include "shell/client_row.h"
#include "shell/headless_panel.h"

namespace velloran::cli {

namespace {

// Set by the signal handler and polled by the headless panel's run loop, which returns once it is
// true.
std::atomic<bool> stopRequested{false};

// Only stores the atomic flag; the Exit sequence runs later on the normal thread.
extern "C" void onStopSignal(int) {
    stopRequested = true;
}

// The reports come from another process: their texts are made valid UTF-8
// and kept on one line.
std::string printable(const std::string& text) {
    // Control bytes below 0x20 become spaces, so a newline in a report cannot split one event over
    // two lines. Bytes of 0x80 and up are left alone, which keeps multibyte UTF-8 characters
    // intact.
    std::string out = platform::toValidUtf8(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return out;
}

// One line per event, plain or JSON.
class EventPrinter : public shell::ServerControlObserver, public shell::ServerReportObserver {
  public:
    explicit EventPrinter(const CommonOptions& options) : options_(options) {}

    // Each field value is pasted into the JSON as is, so callers pass it already encoded:
    // jsonQuote for text, plain digits or "null" otherwise. The time is added as the last field.
    // With --quiet no event is printed, in either format.
    void event(const char* kind, const std::vector<std::pair<const char*, std::string>>& fields,
               const std::string& plain) {
        if (options_.quiet) return;
        const std::string time = timestampNow();
        if (options_.json) {
            std::string line = "{\"event\":" + jsonQuote(kind);
            for (const auto& [key, value] : fields)
                line += ",\"" + std::string(key) + "\":" + value;
            std::printf("%s,\"time\":%s}\n", line.c_str(), jsonQuote(time).c_str());
        } else {
            std::printf("%s %s\n", time.c_str(), plain.c_str());
        }
        // Flushed on every event, so a reader on a pipe sees each line as it happens instead of
        // when the buffer fills.
        std::fflush(stdout);
    }

    void serverStarted(int pid) override {
        event("server-started", {{"pid", std::to_string(pid)}},
              "server started (pid " + std::to_string(pid) + ")");
    }
    void serverStartFailed() override {
        event("server-start-failed", {}, "server could not be started; retrying at the next check");
    }
    // Three cases. With no exit code and pid 0, no server was started and the failed start was
    // already reported. With no exit code and a nonzero pid, the process lives but shows no
    // window. Otherwise it ended, either by a signal (exit_code null) or with an exit code (signal
    // null).
    void serverMissing(int pid, std::optional<int> exitCode, int signal) override {
        if (!exitCode) {
            if (pid == 0) return;  // none was started: the start failure was reported
            event("server-unresponsive", {{"pid", std::to_string(pid)}},
                  "server (pid " + std::to_string(pid) +
                      ") runs but shows no window; starting another");
            return;
        }
        std::string how = signal ? "killed by signal " + std::to_string(signal) + " (" +
                                       std::string(strsignal(signal)) + ")"
                                 : "exit code " + std::to_string(*exitCode);
        event(
            "server-ended",
            {{"pid", std::to_string(pid)},
             {"exit_code", signal ? std::string("null") : std::to_string(*exitCode)},
             {"signal", signal ? std::to_string(signal) : std::string("null")}},
            "server (pid " + std::to_string(pid) + ") had ended (" + how + "); starting it again");
    }
    void updaterStarted(int pid) override {
        event("updater-started", {{"pid", std::to_string(pid)}},
              "updater started (pid " + std::to_string(pid) + ")");
    }
    void serverAnnounced(const shell::ServerListEntry& e) override {
        std::string name = printable(e.name), address = printable(e.address);
        event("server-announced", {{"name", jsonQuote(name)}, {"address", jsonQuote(address)}},
              "server announced: " + name + " at " + address);
    }
    void serverGone(const shell::ServerListEntry& e) override {
        std::string name = printable(e.name), address = printable(e.address);
        event("server-gone", {{"name", jsonQuote(name)}, {"address", jsonQuote(address)}},
              "server gone: " + name + " at " + address);
    }
    void clientStatus(const shell::ClientStatusRecord& r) override {
        shell::ClientRowTexts row = shell::clientRowTexts(r);
        row.address = printable(row.address);
        row.file = printable(row.file);
        // Position is capped at the size, so a report whose position runs past the end never shows
        // more than the whole file.
        event("client",
              {{"address", jsonQuote(row.address)},
               {"file", jsonQuote(row.file)},
               {"size", std::to_string(r.size)},
               {"position", std::to_string(std::min(r.position, r.size))},
               {"progress", jsonQuote(row.progress)},
               {"status", jsonQuote(row.status)}},
              "client " + row.address + ": " + row.file + " " + row.size + " " +
                  (row.progress.empty() ? std::string("-") : row.progress) + " " + row.status);
    }
    void refused(uint64_t code, size_t size) override {
        event("report-refused", {{"code", std::to_string(code)}, {"bytes", std::to_string(size)}},
              "report refused: code " + std::to_string(code) + ", " + std::to_string(size) +
                  " bytes");
    }

  private:
    const CommonOptions& options_;
};

// The catalogue kept current beside the server, as the Shared Folder page
// does: the folder change watcher and the scheduled refresh.
class CatalogueService : public shell::PanelService {
  public:
    // Each message line from the keeper becomes a "catalogue" event in the same output stream as
    // the server's events.
    explicit CatalogueService(EventPrinter& printer)
        : keeper_([&printer](const std::string& line) {
              printer.event("catalogue", {{"message", jsonQuote(line)}}, "catalogue: " + line);
          }) {}
    bool start() override { return keeper_.start(); }
    void stop() override { keeper_.stop(); }
    // Runs the catalogue commands that velloran-cli hands over.
    catalogue::page::CatalogueRequestRunner& runner() { return keeper_; }

  private:
    catalogue::watch::CatalogueKeeper keeper_;
};

// The desktop program's start-up and shut-down with the main window replaced
// by the headless panel.
class HeadlessUi : public app::AppUi {
  public:
    HeadlessUi(shell::HeadlessPanelOptions options, EventPrinter& printer)
        : options_(std::move(options)), printer_(printer) {}

    // No drop window is made, since there is no desktop.
    void createDropWindow(const app::BrandTraits&) override {}
    void showMessage(const std::string& text) override {
        std::fprintf(stderr, "velloran-cli serve: %s\n", text.c_str());
    }
    // The panel and the catalogue service live only for this call. The caption chosen at start-up
    // names the panel's registered window.
    void runMainSheet(const app::BrandTraits&, const std::string& caption) override {
        options_.caption = caption;
        shell::HeadlessPanel panel(options_, &printer_, &printer_);
        CatalogueService catalogue(printer_);
        panel.addService(&catalogue);
        panel.core().setCatalogueRunner(&catalogue.runner());
        ran_ = true;
        int result = panel.run(stopRequested);
        // Cleared before the CatalogueService goes out of scope at the end of this call, so the
        // core keeps no pointer to the destroyed keeper.
        panel.core().setCatalogueRunner(nullptr);
        // A nonzero result means the panel never ran, so there is no server to wait for.
        if (result != 0) {
            std::fprintf(stderr, "velloran-cli serve: cannot register the main window \"%s\"\n",
                         caption.c_str());
            failed_ = true;
            return;
        }
        // Waits at most 5 seconds; an empty result means the server had not ended by then, and the
        // exit event reports null.
        auto code = panel.control().waitForServer(std::chrono::seconds(5));
        printer_.event("exit", {{"server_exit_code", code ? std::to_string(*code) : "null"}},
                       code ? "exit: server ended with exit code " + std::to_string(*code)
                            : "exit: the server did not end within 5 seconds");
    }

    bool ran() const { return ran_; }
    bool failed() const { return failed_; }

  private:
    shell::HeadlessPanelOptions options_;
    EventPrinter& printer_;
    bool ran_ = false;
    bool failed_ = false;
};

const Usage kServeUsage = {
    "serve",
    "",
    "Run the control panel without a desktop: start up as the desktop program does, launch the\n"
    "media server and watch it, close its error pop-ups, keep the catalogue current as `watch`\n"
    "does, and print each event as a line led by the local time. SIGINT or SIGTERM runs Exit.\n"
    "The catalogue commands (add, refresh, ...) given meanwhile in this program folder are\n"
    "handed to it and run here, one at a time.\n"
    "The server's own output goes to VararAderav.log in the program folder.",
    {{"--json", nullptr, nullptr, "one JSON object a line, with a \"time\" field"},
     {"--watchdog-ms", nullptr, "MS", "check the server every MS milliseconds (default 5000)"},
     kDirOption,
     kQuietOption}};

// The checks run in a fixed order: argument errors, then the program folder, then the running
// control panel. Signal handlers are installed only after all three have passed.
int runServe(const std::vector<std::string>& args) {
    Arguments parsed;
    if (ParseResult r = parseArguments(kServeUsage, args, parsed); r != kParsed)
        return r == kHelpPrinted ? kExitOk : kExitUsage;
    if (!parsed.operands.empty()) return usageError(kServeUsage, "takes no arguments");
    shell::HeadlessPanelOptions options;
    if (parsed.has("--watchdog-ms")) {
        int ms = 0;
        const std::string v = parsed.value("--watchdog-ms");
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), ms);
        // The whole text must be a positive number that fits in an int: "500" is accepted, while
        // "500ms", "0" and "-5" are rejected.
        if (ec != std::errc() || end != v.data() + v.size() || ms <= 0)
            return usageError(kServeUsage, "--watchdog-ms needs a positive number");
        options.server.watchdogPeriod = std::chrono::milliseconds(ms);
    }
    CommonOptions common;
    if (!enterProgramFolder("serve", parsed, common)) return kExitFailed;
    // Standard output carries our lines only (pure JSON with --json).
    options.server.serverLogFile = "VararAderav.log";
    // An existing control panel refuses serve before any signal handler or application state is
    // set up.
    if (refuseWhileControlPanelRuns("serve")) return kExitRefused;

    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);

    EventPrinter printer(common);
    HeadlessUi ui(options, printer);
    // Start-up runs through the HeadlessUi given to setUi, and ExitInstance follows whatever the
    // outcome of InitInstance was.
    app::CVelloranApp application;
    application.setUi(&ui);
    application.InitInstance();
    application.ExitInstance();

    // Every outcome except SheetClosed means the panel never took over, and each is reported on
    // stderr with its own exit code.
    switch (application.outcome()) {
        case app::StartOutcome::AlreadyRunning:
            std::fprintf(stderr, "velloran-cli serve: the control panel is already running here\n");
            return kExitRefused;
        case app::StartOutcome::UnknownBrand:
            std::fprintf(stderr,
                         "velloran-cli serve: consumer.ini names no known brand ([ConsumerName] "
                         "\"name\" must be TAVRO, HALMERIX or CORVANTH)\n");
            return kExitFailed;
        case app::StartOutcome::OleFailed:
        case app::StartOutcome::SocketsFailed:
        case app::StartOutcome::NotStarted:
            std::fprintf(stderr, "velloran-cli serve: start-up failed\n");
            return kExitFailed;
        case app::StartOutcome::SheetClosed:
            break;
    }
    // SheetClosed can still come with a failure, when the panel could not register its main
    // window.
    return ui.failed() ? kExitFailed : kExitOk;
}

const CommandRegistrar registrar({"serve",
                                  "[--json] [--watchdog-ms MS]: run the control panel without a "
                                  "desktop: launch and watch the media server, print its "
                                  "reports",
                                  runServe, &kServeUsage});

}  // namespace

}  // namespace velloran::cli
