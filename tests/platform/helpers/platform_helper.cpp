// The second process of the platform tests. Each command does one thing and
// reports through files in a folder the test names, so the test can wait for
// a step with a deadline:
//
//   mutex-create NAME DIR      create; DIR/created = "1" or "0" (already existed); sleep
//   mutex-hold NAME DIR        create and own; DIR/owned; sleep
//   mutex-wait NAME DIR        open, wait; DIR/owned; release; exit
//   mutex-count NAME FILE N    N times: wait, read-increment-write FILE, release
//   bus-sender TITLE DIR       find the window, post 1,000 messages, send a
//                              200- and a 2068-byte WM_COPYDATA; DIR/result
//   bus-receiver TITLE DIR     register the window; DIR/ready; answer sends with 42
//   reg-set PREFIX N           N dword values PREFIX<i> = i under "Shared\Key"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/named_mutex.h"
#include "platform/registry.h"
#include "platform/window_bus.h"

using namespace velloran::platform;

namespace {

[[noreturn]] void sleepForever() {
    for (;;) pause();
}

void report(const std::string& dir, const std::string& name, const std::string& text) {
    writeFileAtomic(dir + "/" + name, text);
}

std::vector<uint8_t> record(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + size) & 0xFF);
    return bytes;
}

int busSender(const std::string& title, const std::string& dir) {
    std::optional<WindowRef> window;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(window = findWindow("", title)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!window) return 2;
    for (int i = 0; i < 1000; ++i) {
        if (!postMessage(*window, WM_USER + 1, static_cast<uint64_t>(i), -i)) return 3;
    }
    std::string results;
    for (size_t size : {size_t(200), size_t(2068)}) {
        const std::vector<uint8_t> bytes = record(size);
        const auto result = sendCopyData(*window, 77, 0x7465, bytes.data(), bytes.size());
        if (!result) return 4;
        results += std::to_string(*result) + "\n";
    }
    report(dir, "result", results);
    return 0;
}

int busReceiver(const std::string& title, const std::string& dir) {
    auto endpoint = WindowEndpoint::create(title, "VararAderavClass", {{"Static", "status"}});
    if (!endpoint) return 2;
    report(dir, "ready", endpoint->ref().id);
    endpoint->run([](const WindowMessage& m) -> int64_t { return m.isSend ? 42 : 0; });
    return 0;
}

int mutexCount(const std::string& name, const std::string& file, int times) {
    auto mutex = NamedMutex::open(name);
    if (!mutex) return 2;
    for (int i = 0; i < times; ++i) {
        if (!mutex->wait()) return 3;
        std::string text;
        readFile(file, text);
        const long value = std::strtol(text.c_str(), nullptr, 10);
        std::this_thread::yield();  // widen the window a missing lock would leave
        // A plain rewrite in place: the mutex is all that keeps it whole.
        FILE* out = std::fopen(file.c_str(), "w");
        if (!out) return 4;
        std::fputs(std::to_string(value + 1).c_str(), out);
        std::fclose(out);
        mutex->release();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 64;
    const std::string command = argv[1];
    const std::string a = argv[2];
    const std::string b = argc > 3 ? argv[3] : "";
    if (command == "mutex-create") {
        bool existed = false;
        auto mutex = NamedMutex::create(a, &existed);
        if (!mutex) return 2;
        report(b, "created", existed ? "1" : "0");
        sleepForever();
    }
    if (command == "mutex-hold") {
        auto mutex = NamedMutex::create(a, nullptr);
        if (!mutex || !mutex->wait()) return 2;
        report(b, "owned", "1");
        sleepForever();
    }
    if (command == "mutex-wait") {
        auto mutex = NamedMutex::open(a);
        if (!mutex) return 2;
        report(b, "waiting", "1");
        if (!mutex->wait()) return 3;
        report(b, "owned", "1");
        mutex->release();
        return 0;
    }
    if (command == "mutex-count" && argc > 4) return mutexCount(a, b, std::atoi(argv[4]));
    if (command == "bus-sender") return busSender(a, b);
    if (command == "bus-receiver") return busReceiver(a, b);
    if (command == "reg-set") {
        const int n = std::atoi(b.c_str());
        for (int i = 0; i < n; ++i) {
            if (regSetDword(Hive::CurrentUser, "Shared\\Key", a + std::to_string(i),
                            static_cast<uint32_t>(i)) != kRegOk) {
                return 2;
            }
        }
        return 0;
    }
    return 64;
}
