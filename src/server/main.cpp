// VararAderav: the media server. It is what the control panel starts, finds
// by its window "AV VararAderav", tells to reload the catalogue (message
// 6667) and closes (WM_CLOSE). It serves the published catalogue to the
// players of the home network (a UPnP AV media server), reports the other
// servers and the transfers it sees to the panel, and for demonstrations and
// tests replays scripted reports and opens the error pop-ups a server may
// leave behind. See README.md.
#include <glib-unix.h>
#include <glib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dir.h"
#include "platform/ini.h"
#include "platform/named_mutex.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/window_bus.h"
#include "app/configuration.h"
#include "app/media_files_texts.h"
#include "server/catalogue_reader.h"
#include "server/network_reports.h"
#include "server/upnp/descriptions.h"
#include "server/upnp/media_server.h"
#include "server/popups.h"
#include "server/reports.h"
#include "server/script.h"
#include "server/server_log.h"

namespace {

using namespace velloran;
using namespace velloran::server;
using namespace std::chrono_literals;

// The window title and class the panel finds this server by, and the mutex name that keeps a
// single instance running.
constexpr char kWindowTitle[] = "AV VararAderav";
constexpr char kWindowClass[] = "VararAderavWindow";
constexpr char kInstanceMutex[] = "VararAderavInstance";
constexpr uint32_t kReloadMessage = 6667;
constexpr char kDefaultScript[] = "VararAderav.script";
constexpr char kNameFile[] = "ServerName.change";
// Read relative to the current directory, which is the program folder when the server is started
// as the usage text describes.
constexpr char kCatalogue[] = "./ares.dll";
// How long each report waits for the panel's window before it is logged as not delivered.
constexpr int kFindPanelMs = 5000;
constexpr char kUdnFile[] = "MediaServer.udn";
constexpr char kRadioFolder[] = "RadioList";

const char kUsage[] =
    "usage: VararAderav [OPTIONS]\n"
    "\n"
    "The media server. Started without options in the program folder, it registers\n"
    "its window \"AV VararAderav\", reads \"ServerName.change\", the exit flag and\n"
    "\"./ares.dll\", serves the catalogue to the players of the home network (UPnP AV\n"
    "on the private and link-local addresses of the interfaces that are up, or on\n"
    "loopback where there are none) and runs until it is closed. Other media\n"
    "servers and the transfers to players are reported to the control panel. When\n"
    "\"VararAderav.script\" exists in the program folder and no steps are given, its\n"
    "steps run after start-up. VELLORAN_SERVER_NETWORK=off works as --no-network.\n"
    "\n"
    "options:\n"
    "  --no-network                       serve nothing: only the window, the log and\n"
    "                                     the scripted steps\n"
    "  --interface NAME                   serve on this interface only (\"lo\" for\n"
    "                                     loopback)\n"
    "  --script FILE                      run the steps of FILE (one per line)\n"
    "  --report-only                      no server window: run the steps and end once\n"
    "                                     every pop-up opened was closed\n"
    "  --panel-title TITLE                the control panel's window title (default: the\n"
    "                                     language file's [PropertySheet] \"Title\")\n"
    "  --announce ADDRESS NAME            report a media server found (code 66)\n"
    "  --announce-self                    report this server (127.0.0.1, its name)\n"
    "  --gone ADDRESS NAME                report that a server left (code 88)\n"
    "  --client ADDRESS SIZE POSITION STATE FILE\n"
    "                                     report a client transfer (code 320)\n"
    "  --transfer ADDRESS SIZE STEPS FILE replay a transfer in STEPS reports, then its end\n"
    "  --raw CODE LENGTH                  send LENGTH zero bytes with CODE (a broken report)\n"
    "  --popup KIND                       open an error pop-up: static, foreground, exe,\n"
    "                                     richedit\n"
    "  --wait MILLISECONDS                pause between steps\n"
    "  --hide-window                      remove the server window, keep running\n"
    "  --exit CODE                        end with CODE\n";

// Steps given on the command line; main adds a script's steps to the same vector through
// readScript.
struct Options {
    std::vector<Step> steps;
    std::string script;
    std::string panelTitle;
    std::string interfaceName;
    bool reportOnly = false;
    bool network = true;
};

// Returns -1 to go on running, 0 after printing help and 2 on an error. Any option for which
// optionWordCount gives a count becomes a step taking that many following words. A value option
// given last without its value stops the scan, and the run goes on with what was read.
int parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--script") {
            if (!value(options.script)) break;
        } else if (arg == "--panel-title") {
            if (!value(options.panelTitle)) break;
        } else if (arg == "--report-only") {
            options.reportOnly = true;
        } else if (arg == "--no-network") {
            options.network = false;
        } else if (arg == "--interface") {
            if (!value(options.interfaceName)) break;
        } else if (arg.rfind("--", 0) == 0 && optionWordCount(arg.substr(2)) >= 0) {
            int count = optionWordCount(arg.substr(2));
            // A bare --exit, or one followed by another option, takes no code word, so "--exit
            // --wait 10" is read as two steps.
            if (arg == "--exit" && (i + 1 >= argc || std::string(argv[i + 1]).rfind("--", 0) == 0))
                count = 0;
            if (i + count >= argc) {
                std::fprintf(stderr, "VararAderav: %s needs %d arguments\n", arg.c_str(), count);
                return 2;
            }
            std::vector<std::string> words{arg.substr(2)};
            for (int k = 0; k < count; ++k) words.emplace_back(argv[++i]);
            std::string error;
            auto step = parseStep(words, error);
            if (!step) {
                std::fprintf(stderr, "VararAderav: %s\n", error.c_str());
                return 2;
            }
            options.steps.push_back(*step);
        } else {
            std::fprintf(stderr, "VararAderav: unknown option '%s'\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    return -1;
}

// At most 200 bytes are read and cut at the first NUL; a missing file gives an empty name, which
// is logged as "(none)".
std::string readServerName() {
    std::ifstream in(kNameFile, std::ios::binary);
    if (!in) return {};
    std::string name(200, '\0');
    in.read(name.data(), 200);
    name.resize(size_t(in.gcount()));
    if (auto nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
    return platform::toValidUtf8(name);
}

// The process id, for the log (procfs names the running process "self").
std::string processId() {
    std::error_code ec;
    // /proc/self links to the directory named by the pid. Any error gives "?", which is also what
    // the fallback device-id file name is built from.
    std::string id = std::filesystem::read_symlink("/proc/self", ec).filename().string();
    return ec ? std::string("?") : id;
}

// Shared by the main loop and the step thread. The flags are atomics that either side may set;
// name and panel title are set before the step thread starts and are only read afterwards.
struct ServerState {
    std::atomic<bool> closeRequested{false};
    std::atomic<bool> hideRequested{false};
    std::atomic<bool> exitRequested{false};
    std::atomic<int> exitCode{0};
    std::string name;
    std::string panelTitle;
    Popups popups;
};

// Polls every 20 ms, or once over the whole span if that is shorter, so a close or exit cuts a
// wait short; a 1000 ms wait checks about 50 times.
void sleepUnlessClosing(ServerState& state, std::chrono::milliseconds ms) {
    auto end = std::chrono::steady_clock::now() + ms;
    while (!state.closeRequested && !state.exitRequested && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(20ms, ms));
}

void report(ServerState& state, uint64_t code, const std::vector<uint8_t>& payload,
            const std::string& what) {
    // Only logs when the panel is not up yet; sendReport itself waits up to kFindPanelMs and gives
    // up early once a close or exit is requested.
    if (!platform::findWindow({}, state.panelTitle))
        logLine("waiting for the window \"" + state.panelTitle + "\"");
    bool sent = sendReport(state.panelTitle, code, payload, kFindPanelMs,
                           [&] { return state.closeRequested || state.exitRequested; });
    logLine("report " + std::to_string(code) + " " + what +
            (sent ? "" : ": not delivered (no window \"" + state.panelTitle + "\")"));
}

void runSteps(ServerState& state, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        // Checked before each step, so a close ends the run between steps and never in the middle
        // of one.
        if (state.closeRequested || state.exitRequested) return;
        switch (step.kind) {
            case StepKind::Announce:
                report(state, kCodeServerAnnounce, serverListEntryBytes(step.address, step.text),
                       "announce " + step.text + " at " + step.address);
                break;
            case StepKind::AnnounceSelf:
                report(state, kCodeServerAnnounce, serverListEntryBytes("127.0.0.1", state.name),
                       "announce " + state.name + " at 127.0.0.1");
                break;
            case StepKind::Gone:
                report(state, kCodeServerGone, serverListEntryBytes(step.address, step.text),
                       "gone " + step.text + " at " + step.address);
                break;
            case StepKind::Client:
                report(state, kCodeClientStatus,
                       clientStatusBytes(step.address, step.text, step.size, step.position,
                                         uint32_t(step.number)),
                       "client " + step.address + " " + step.text + " " +
                           std::to_string(step.position) + "/" + std::to_string(step.size) +
                           " state " + std::to_string(step.number));
                break;
            case StepKind::Transfer:
                // Positions step evenly and the last is forced to the full size: 1000 bytes in 3
                // steps report 333, 666 and 1000, then a report with state 0 ends the transfer.
                // With 0 steps only that end report is sent.
                for (uint64_t i = 1; i <= step.number && !state.closeRequested; ++i) {
                    uint64_t position = step.size / step.number * i;
                    if (i == step.number) position = step.size;
                    report(state, kCodeClientStatus,
                           clientStatusBytes(step.address, step.text, step.size, position, 1),
                           "client " + step.address + " " + step.text + " " +
                               std::to_string(position) + "/" + std::to_string(step.size));
                    sleepUnlessClosing(state, 100ms);
                }
                report(state, kCodeClientStatus,
                       clientStatusBytes(step.address, step.text, step.size, step.size, 0),
                       "client " + step.address + " " + step.text + " ended");
                break;
            case StepKind::Raw:
                // The code is whatever number the step carries, and the payload is size zero
                // bytes.
                report(state, step.number, std::vector<uint8_t>(step.size, 0),
                       "raw " + std::to_string(step.size) + " bytes");
                break;
            case StepKind::Popup:
                state.popups.open(step.text);
                break;
            case StepKind::Wait:
                sleepUnlessClosing(state, std::chrono::milliseconds(step.number));
                break;
            case StepKind::HideWindow:
                state.hideRequested = true;
                break;
            case StepKind::Exit:
                // Ends this thread's run; the main loop's tick sees exitRequested and quits, and
                // main returns this code.
                state.exitCode = int(step.number);
                state.exitRequested = true;
                return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // A code of 0 or 2 from the options ends the process before the log is opened.
    if (int rc = parseOptions(argc, argv, options); rc >= 0) return rc;

    // Opened first, so every later line, script errors included, reaches the log.
    openLog(kLogFile);
    ServerState state;
    state.name = readServerName();
    state.panelTitle = options.panelTitle.empty() ? panelWindowTitle() : options.panelTitle;

    // The default script is used only when neither steps nor --script were given.
    if (options.steps.empty() && options.script.empty() && platform::fileExists(kDefaultScript))
        options.script = kDefaultScript;
    if (!options.script.empty()) {
        std::string error;
        if (!readScript(options.script, options.steps, error)) {
            logLine(error);
            return 2;
        }
    }

    // Report-only runs the steps on this thread with no instance check, window or network, and
    // returns once the pop-ups it opened are closed.
    if (options.reportOnly) {
        runSteps(state, options.steps);
        state.popups.waitAllClosed();
        return state.exitCode;
    }

    // One server at a time, decided by owning the instance mutex (two servers
    // started at once cannot both win). A server that is still closing (after
    // a rename, say) is given a moment to go.
    bool existed = false;
    // A null mutex or one held elsewhere is retried every 50 ms for up to 2 s before this server
    // gives up with code 1.
    auto instance = platform::NamedMutex::create(kInstanceMutex, &existed);
    auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!instance || !instance->tryWait()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            logLine("another server is running; ending");
            return 1;
        }
        std::this_thread::sleep_for(50ms);
    }
    auto window = platform::WindowEndpoint::create(kWindowTitle, kWindowClass);
    // Without the window the panel cannot find or close this server, so start-up ends with code 1.
    if (!window) {
        logLine("cannot register the window \"" + std::string(kWindowTitle) + "\"");
        return 1;
    }
    logLine("started (pid " + processId() + ")");
    logLine("name: " + (state.name.empty() ? std::string("(none)") : state.name));
    std::string consumerIni = platform::joinPath(platform::currentDirectory(), "consumer.ini");
    // The exit flag is only written to the log, with "(none)" when the key is missing.
    logLine("ServerExitFlag: " +
            platform::iniReadString(consumerIni, "ServerExit", "ServerExitFlag", "(none)", 16));
    logLine(readCatalogueSummary(kCatalogue));

    // The network side: the players' server and the watch for other servers.
    // Its reports go to the panel from a thread of their own.
    QueuedReports networkReports(
        [&](uint64_t code, const std::vector<uint8_t>& payload, const std::string& what) {
            report(state, code, payload, what);
        });
    std::unique_ptr<MediaServer> mediaServer;
    const char* networkSetting = std::getenv("VELLORAN_SERVER_NETWORK");
    // The environment variable can only turn the network off; it never turns it on against
    // --no-network.
    if (networkSetting && std::string(networkSetting) == "off") options.network = false;
    if (options.network) {
        app::computeConfigurationPaths();
        MediaServerOptions serverOptions;
        serverOptions.friendlyName = state.name;
        // The device id is kept in a file in the program folder. If that file cannot be kept, a
        // file in the temp folder named with the pid is used, which gives each process its own id.
        serverOptions.udn = stableUdn(kUdnFile);
        if (serverOptions.udn.empty()) {
            logLine("cannot keep the device id in " + std::string(kUdnFile) + "; using a new one");
            serverOptions.udn =
                stableUdn(std::filesystem::temp_directory_path() / ("velloran-udn-" + processId()));
        }
        serverOptions.interfaceName = options.interfaceName;
        serverOptions.catalogue = kCatalogue;
        serverOptions.content.texts = app::readMediaFilesTexts(app::LanguageFilePath());
        const std::string brand =
            platform::iniReadString(consumerIni, "ConsumerName", "name", "", 256);
        // Online media is offered only for two particular consumer names read from consumer.ini,
        // compared without regard to letter case.
        serverOptions.content.onlineMedia = platform::equalsIgnoreCase(brand, "HALMERIX") ||
                                            platform::equalsIgnoreCase(brand, "CORVANTH");
        serverOptions.content.radioFolder =
            platform::joinPath(platform::currentDirectory(), kRadioFolder);
        mediaServer = std::make_unique<MediaServer>(serverOptions, networkReports);
        std::string error;
        // A failed start is logged and the server keeps running without the network, still
        // answering the panel and running steps.
        if (!mediaServer->start(error)) {
            logLine("not serving the network: " + error);
            mediaServer.reset();
        } else {
            logLine("serving as \"" + serverOptions.friendlyName + "\" (" + serverOptions.udn +
                    ")");
        }
    }

    // Captures state and options by reference; it is joined below, before either of them goes out
    // of scope.
    std::thread worker([&] { runSteps(state, options.steps); });

    // One loop for the window bus, the network and the signals. Ctrl-C in a
    // terminal reaches the whole process group: the server then closes as it
    // does on WM_CLOSE instead of dying half-way.
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // Runs on this thread for each message taken from the window bus; the reload message logs a
    // fresh catalogue summary and tells the media server, if there is one, to reload.
    auto handler = [&](const platform::WindowMessage& m) -> int64_t {
        if (m.msg == platform::WM_CLOSE || m.msg == platform::WM_QUIT) {
            logLine(m.msg == platform::WM_CLOSE ? "closing (WM_CLOSE)" : "closing (WM_QUIT)");
            state.closeRequested = true;
            g_main_loop_quit(loop);
        } else if (m.msg == kReloadMessage) {
            logLine("reload (6667): " + readCatalogueSummary(kCatalogue));
            if (mediaServer) mediaServer->reload();
        }
        return 0;
    };
    // The GLib callbacks get a single pointer, so this struct carries what they need and lives on
    // main's stack for the whole loop. The window is held through a pointer to its unique_ptr, so
    // a reset in onTick is seen by onBus.
    struct LoopState {
        ServerState* state;
        std::unique_ptr<platform::WindowEndpoint>* window;
        platform::WindowEndpoint::Handler dispatch;
        GMainLoop* loop;
        guint busSource = 0;
    } loopState{&state, &window, handler, loop};
    auto onBus = [](gint, GIOCondition, gpointer data) -> gboolean {
        auto* ls = static_cast<LoopState*>(data);
        // Once the window is hidden the pointer is null and nothing is dispatched.
        if (*ls->window) (*ls->window)->dispatchPending(ls->dispatch);
        return G_SOURCE_CONTINUE;
    };
    auto onSignalled = [](gpointer data) -> gboolean {
        auto* ls = static_cast<LoopState*>(data);
        logLine("closing (signal)");
        ls->state->closeRequested = true;
        g_main_loop_quit(ls->loop);
        // The source stays installed, so a second Ctrl-C only sets the flag and quits again.
        return G_SOURCE_CONTINUE;
    };
    // The scripted steps run on their own thread; their requests to hide the
    // window or to end are taken up here.
    auto onTick = [](gpointer data) -> gboolean {
        auto* ls = static_cast<LoopState*>(data);
        if (ls->state->exitRequested || ls->state->closeRequested) {
            g_main_loop_quit(ls->loop);
        } else if (ls->state->hideRequested && *ls->window) {
            // The fd source is removed before the window is destroyed, so the loop never polls a
            // closed descriptor; with the window gone this branch is not taken again.
            if (ls->busSource) g_source_remove(ls->busSource);
            ls->busSource = 0;
            ls->window->reset();
            logLine("window removed; still running");
        }
        return G_SOURCE_CONTINUE;
    };
    // window is non-null here, because a failed create returned above.
    loopState.busSource = g_unix_fd_add(window->fd(), G_IO_IN, onBus, &loopState);
    g_unix_signal_add(SIGINT, onSignalled, &loopState);
    g_unix_signal_add(SIGTERM, onSignalled, &loopState);
    // This tick every 100 ms is how flags set by the step thread reach the loop.
    g_timeout_add(100, onTick, &loopState);
    // Messages posted before the loop started are waiting already.
    window->dispatchPending(handler);
    // A WM_CLOSE handled just above has already called g_main_loop_quit on a loop that was not yet
    // running, so the run is skipped instead of started.
    if (!state.closeRequested) g_main_loop_run(loop);
    g_main_loop_unref(loop);
    // Shutdown order: the media server goes first so no new network reports are queued, the window
    // next, then the step thread is joined before pop-ups are closed. The join returns because the
    // loop only ends once a close or exit flag is set, and those flags cut the thread's waits
    // short.
    mediaServer.reset();
    window.reset();
    worker.join();
    state.popups.closeAll();
    logLine("ended");
    // 0 unless an exit step set another code.
    return state.exitCode;
}
