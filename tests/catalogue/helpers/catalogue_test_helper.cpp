// A second process for the publishing tests. Runs in the program folder
// given as the first argument:
//
//   catalogue_test_helper DIR publish-loop OLD NEW
//       writes "started", then forever: the working copy becomes NEW or OLD
//       in turn and is published (the crash-safety test kills it at random
//       moments);
//   catalogue_test_helper DIR hold-mutex
//       creates "DBSYNICMUTEX", owns it, writes "held", and releases it once
//       the file "release" appears;
//   catalogue_test_helper DIR server-window
//       registers the server's window, writes "ready", and records the first
//       message it gets in "message" as "msg wParam lParam".
#include "app/server_interface.h"
#include "catalogue/db/catalogue_files.h"
#include "catalogue/publish/publish.h"
#include "platform/atomic_file.h"
#include "platform/dir.h"
#include "platform/named_mutex.h"
#include "platform/window_bus.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

using namespace velloran;

namespace {

void waitForFile(const std::string& path) {
    while (!platform::fileExists(path)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

int publishLoop(const std::string& oldFile, const std::string& newFile) {
    platform::writeFileAtomic("started", "1");
    for (unsigned i = 0;; ++i) {
        // The working copy's own state does not matter here: a plain copy
        // keeps the loop's time on the publish.
        std::error_code ec;
        std::filesystem::copy_file(i % 2 == 0 ? newFile : oldFile, catalogue::db::kWorkingCatalogue,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) return 1;
        if (catalogue::publish::publishCatalogue() != 0) return 1;
    }
}

int holdMutex() {
    bool existed = false;
    auto mutex = platform::NamedMutex::create(app::kCatalogueMutex, &existed);
    if (!mutex || !mutex->wait()) return 1;
    platform::writeFileAtomic("held", "1");
    waitForFile("release");
    mutex->release();
    return 0;
}

int serverWindow() {
    auto window = platform::WindowEndpoint::create(app::kServerWindowTitle, "VararAderavClass");
    if (!window) return 1;
    platform::writeFileAtomic("ready", "1");
    bool got = window->dispatchOne(
        [](const platform::WindowMessage& m) {
            platform::writeFileAtomic("message", std::to_string(m.msg) + " " +
                                                     std::to_string(m.wParam) + " " +
                                                     std::to_string(m.lParam));
            return int64_t{0};
        },
        std::chrono::seconds(30));
    return got ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 64;
    std::error_code ec;
    std::filesystem::current_path(argv[1], ec);
    if (ec) return 65;
    std::string mode = argv[2];
    if (mode == "publish-loop" && argc == 5) return publishLoop(argv[3], argv[4]);
    if (mode == "hold-mutex") return holdMutex();
    if (mode == "server-window") return serverWindow();
    return 64;
}
