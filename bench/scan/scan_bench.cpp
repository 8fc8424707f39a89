// Scan benchmark: `velloran-cli refresh-all` over a generated 20,000-file
// media tree against a raw walk of the same tree that lists every file and
// reads its first 8 KiB. Both warm, median of five; prints the ratio and the
// files per second, and the peak memory of each.
//
//   bench_scan --cli PATH/velloran-cli --work DIR [--albums N] [--runs N]
#include "media_tree.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Lists every file (hidden ones included) and reads its first 8 KiB.
long rawWalk(const fs::path& root) {
    long files = 0;
    std::vector<char> buffer(8192);
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        if (!it->is_regular_file()) continue;
        if (std::FILE* f = std::fopen(it->path().c_str(), "rb")) {
            size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
            (void)n;
            std::fclose(f);
        }
        ++files;
    }
    return files;
}

// Peak resident memory of the last child run by run() or walkInChild(), KiB.
long lastPeakKiB = 0;

// Runs `command` through the shell and takes its peak memory (that of the
// shell's child included) from wait4.
int run(const std::string& command) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return -1;
    lastPeakKiB = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The raw walk in a child of its own, so that its peak memory is its own and
// not the generator's.
void walkInChild(const fs::path& root) {
    pid_t pid = fork();
    if (pid < 0) return;
    if (pid == 0) {
        rawWalk(root);
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) lastPeakKiB = usage.ru_maxrss;
}

// CPU seconds (user + system) of this process or of its ended children.
double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string cli, work;
    int albums = 200, runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--cli") cli = argv[i + 1];
        if (a == "--work") work = argv[i + 1];
        if (a == "--albums") albums = std::atoi(argv[i + 1]);
        if (a == "--runs") runs = std::atoi(argv[i + 1]);
    }
    if (cli.empty() || work.empty() || albums <= 0 || runs <= 0) {
        std::fprintf(stderr,
                     "usage: bench_scan --cli VELLORAN_CLI --work DIR [--albums N] "
                     "[--runs N]\n");
        return 2;
    }
    fs::path tree = fs::path(work) / ("tree-" + std::to_string(albums));
    fs::path program = fs::path(work) / "program";
    fs::path complete = fs::path(work) / ("tree-" + std::to_string(albums) + ".complete");
    if (!fs::exists(complete)) {
        fs::remove_all(tree);
        auto start = std::chrono::steady_clock::now();
        bench::TreeStats stats = bench::generateTree(tree.string(), albums);
        std::ofstream(complete) << stats.files << "\n";
        std::printf("generated %ld files (%.1f MB) in %.1f s\n", stats.files,
                    static_cast<double>(stats.bytes) / 1e6, seconds(start));
    }
    fs::remove_all(program);
    fs::create_directories(program);
    std::string base = "'" + cli + "' ";
    std::string dir = " --quiet --dir '" + program.string() + "'";
    if (run(base + "add '" + tree.string() + "' --name Library" + dir) != 0) {
        std::fprintf(stderr, "bench_scan: velloran-cli add failed\n");
        return 1;
    }

    long files = rawWalk(tree);  // warms the cache
    std::vector<double> walk, scan, walkCpu, scanCpu;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        double cpu = cpuSeconds(RUSAGE_SELF);
        rawWalk(tree);
        walk.push_back(seconds(start));
        walkCpu.push_back(cpuSeconds(RUSAGE_SELF) - cpu);
    }
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        double cpu = cpuSeconds(RUSAGE_CHILDREN);
        if (run(base + "refresh-all" + dir) != 0) {
            std::fprintf(stderr, "bench_scan: velloran-cli refresh-all failed\n");
            return 1;
        }
        scan.push_back(seconds(start));
        scanCpu.push_back(cpuSeconds(RUSAGE_CHILDREN) - cpu);
    }
    walkInChild(tree);
    long walkPeak = lastPeakKiB;
    if (run(base + "refresh-all" + dir) != 0) return 1;
    long scanPeak = lastPeakKiB;
    double a = median(walk), b = median(scan);
    std::printf("files in the tree          %ld\n", files);
    std::printf("raw walk + 8 KiB reads (a) %.3f s (median of %d)\n", a, runs);
    std::printf("velloran-cli refresh-all (b) %.3f s (median of %d), %.0f files/s\n", b, runs,
                static_cast<double>(files) / b);
    std::printf("ratio b/a                  %.2f (target: at most 3)\n", b / a);
    // On a machine shared with other work the wall times wait for the CPU;
    // the CPU times show the cost itself.
    double ca = median(walkCpu), cb = median(scanCpu);
    std::printf("CPU time: walk %.3f s, refresh-all %.3f s, ratio %.2f\n", ca, cb, cb / ca);
    std::uintmax_t catalogueBytes = fs::file_size(program / "ares.dll");
    std::printf(
        "peak memory: walk %.1f MB, refresh-all %.1f MB (catalogue %.1f MB; target: at "
        "most 40 MB at 100,000 files)\n",
        static_cast<double>(walkPeak) / 1024.0, static_cast<double>(scanPeak) / 1024.0,
        static_cast<double>(catalogueBytes) / 1e6);
    return 0;
}
