// Everything that passes between the control panel and the media server
// process VararAderav, plus the fixed names of the files, folders, mutexes and
// windows that both sides (and the updater) rely on. The server is a separate
// program: these names and numbers are its contract and must not change.
#pragma once

#include <cstdint>

namespace velloran::app {

// --- The server process and its window ---------------------------------------
inline constexpr char kServerWindowTitle[] = "AV VararAderav";  // any class
inline constexpr char kServerCommandLine[] = "VararAderav";

// Posted to the server's window (both parameters 0) after each change the
// folder change watcher applied: the server reloads the catalogue.
inline constexpr uint32_t kServerReloadMessage = 6667;  // 0x1A0B
static_assert(kServerReloadMessage == 0x1A0B);

// WM_COPYDATA codes (wParam) of the server's reports to the main window.
inline constexpr uint64_t kCopyDataServerFound = 66;    // a media server was found on the network
inline constexpr uint64_t kCopyDataServerGone = 88;     // a media server is gone
inline constexpr uint64_t kCopyDataClientStatus = 320;  // status of a client transfer

// The window classes of the control panel's main window: the desktop
// program's and `velloran-cli serve`'s. A pop-up may carry the same title
// (the shipped caption of an older release was "Media Server", the title of
// a server error pop-up too); reports go to the window of one of these classes.
inline constexpr char kMainWindowClass[] = "VelloranMainWindow";
inline constexpr char kHeadlessPanelClass[] = "VelloranHeadlessPanel";

// --- Window messages of the main window ----------------------------------------
// Private messages that cross a process or a window keep their numbers: other
// programs (the catalogue upgrade, the updater, scripts) send them by number.
inline constexpr uint32_t WM_TRAY_NOTIFY = 1224;    // 0x4C8: the tray icon's mouse events
inline constexpr uint32_t WM_RADIO_CHANGED = 1474;  // 0x5C2: a radio link was dropped
inline constexpr uint32_t WM_RADIO_REFRESH = 1484;  // 0x5CC: to the radio page: reload the list
inline constexpr uint32_t WM_REQUEST_EXIT = 1494;   // 0x5D6: run Exit (from other programs)
inline constexpr uint32_t WM_REQUEST_HIDE = 1694;   // 0x69E: hide the main window
inline constexpr uint32_t WM_REQUEST_SHOW = 1794;   // 0x702: show the main window again
static_assert(WM_TRAY_NOTIFY == 0x4C8 && WM_RADIO_CHANGED == 0x5C2 && WM_RADIO_REFRESH == 0x5CC);
static_assert(WM_REQUEST_EXIT == 0x5D6 && WM_REQUEST_HIDE == 0x69E && WM_REQUEST_SHOW == 0x702);

// Commands of the "TaskBarOperate" menu (the tray icon's and the drop window's).
inline constexpr int kCommandShowMediaServer = 32771;
inline constexpr int kCommandShowDropWindow = 32772;
inline constexpr int kCommandAbout = 32773;
inline constexpr int kCommandExit = 32774;

// A window closed at exit when it exists.
inline constexpr char kContentAggregationTitle[] = "Content Aggregation";

// --- Named mutexes (all created unowned at start-up) ---------------------------
inline constexpr char kInstanceMutex[] = "AVServer";         // marks a running instance
inline constexpr char kCatalogueMutex[] = "DBSYNICMUTEX";    // guards publishing "./ares.dll"
inline constexpr char kAlternateMutex[] = "ALTERNATEMUTEX";  // marks a running instance
inline constexpr char kListFillMutex[] = "ThreadMutex";      // one list fill at a time

// --- Files in the program folder (relative to the current directory) ----------
inline constexpr char kServerNameFile[] = "ServerName.change";  // UTF-8, no BOM, no line end
inline constexpr char kPublishedCatalogue[] = "./ares.dll";     // read by the server
inline constexpr char kWorkingCatalogue[] = "./rereva.dll";     // written by the control panel
inline constexpr char kConsumerIniFile[] = "consumer.ini";
inline constexpr char kLanguageIniFile[] = "language.ini";
inline constexpr char kLanguageFolder[] = "language";
inline constexpr char kLanguageFilePrefix[] = "language_configure";  // + N + ".ini"
inline constexpr char kPictureListFile[] = "JpgPlaylist.sls";        // in every scanned folder

// --- The dump folder below the system directory -------------------------------
inline constexpr char kDumpFolderName[] = "VararAderavDump";
inline constexpr char kPlaylistSubfolder[] = "myplaylist";
inline constexpr char kVideoIndexSubfolder[] = "videoi";
inline constexpr char kLiveUpdateSubfolder[] = "LiveUpdate";

// --- Other programs ------------------------------------------------------------
inline constexpr char kUpdaterProgram[] = "DADevava.exe";
inline constexpr char kVideoIndexerProgram[] = "videoi.exe";

// This program's own file name, as recorded in "consumer.ini" [GUI] "fullpath"
// for the updater.
inline constexpr char kProgramFileName[] = "Velloran";

}  // namespace velloran::app
