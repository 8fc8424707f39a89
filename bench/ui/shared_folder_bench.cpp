// The Shared Folder page running Refresh All over the generated 20,000-file
// tree: the longest the UI thread ever goes without answering (a 1 ms timer
// that measures its own lateness, and the UI thread's own CPU time between
// two ticks) while the job walks, writes and publishes on its threads,
// against the same refresh run headless in the same run.
#include "app/configuration.h"
#include "app/scan_type_list.h"
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/subfolder_is_empty.h"
#include "catalogue/page/shared_folder_commands.h"
#include "catalogue/publish/publish.h"
#include "catalogue/scan/scan_jobs.h"
#include "bench_folder.h"
#include "ui_thread_watch.h"
#include "ui/catalogue/shared_folder_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using namespace velloran;

namespace {

// One Refresh All clicked on the page; doneMs runs from the click to scanJobFinished.
struct Run {
    double doneMs = 0;
    double longestGapMs = 0;
    double gap99Ms = 0;
    double longestWorkMs = 0;
    int ticks = 0;
};

Run refreshAllOnThePage(ui::SharedFolderPage& page) {
    Run run;
    bool done = false;
    QElapsedTimer clock;
    auto finished =
        QObject::connect(&page, &ui::SharedFolderPage::scanJobFinished, [&] { done = true; });
    bench::UiThreadWatch watch;
    clock.start();
    watch.start();
    // The click goes through the button, as a user's would, rather than calling the command
    // directly.
    page.refreshAllButton()->click();
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Read before the watch is stopped, so sorting the gaps is not counted.
    run.doneMs = clock.nsecsElapsed() / 1e6;
    const bench::UiThreadFigures figures = watch.stop();
    run.longestWorkMs = figures.longestWorkMs;
    run.longestGapMs = figures.longestGapMs;
    run.gap99Ms = figures.gap99Ms;
    run.ticks = figures.ticks;
    QObject::disconnect(finished);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    std::string work;
    int albums = 200, runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--work") work = argv[i + 1];
        if (a == "--albums") albums = std::atoi(argv[i + 1]);
        if (a == "--runs") runs = std::atoi(argv[i + 1]);
    }
    if (work.empty() || albums <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: bench_ui_shared_folder --work DIR [--albums N] [--runs N]\n");
        return 2;
    }
    QApplication app(argc, argv);
    const fs::path tree = bench::ensureTree(work, albums);
    // This benchmark uses its own program folder and the HALMERIX brand, apart from the media
    // files benchmark.
    bench::enterFreshProgramFolder(fs::path(work) / "program-shared-folder", "HALMERIX");
    catalogue::scan::SharedFolderList list;
    catalogue::scan::NoWatcher noWatcher;
    // Without a watcher, the add job and the headless refreshes run on the calling thread and
    // share one folder list with the page's program folder.
    catalogue::scan::ScanJobs headless({&list, &noWatcher, nullptr, nullptr, {}, {}});
    if (!headless.runAdd(tree.string() + "/", "Library")) {
        std::fprintf(stderr, "bench_ui_shared_folder: the add job failed\n");
        return 1;
    }
    long files = headless.lastSummary().files;

    // The baseline: the same Refresh All, headless, on the calling thread.
    std::vector<double> headlessMs;
    // Each headless run is timed on its own. After sorting, index size/2 is the median: index 1 of
    // 3 runs, or the upper middle (index 2) of 4.
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        catalogue::page::refreshAll(headless, list, noWatcher, true);
        headlessMs.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(headlessMs.begin(), headlessMs.end());

    // The page, with its folder change watcher, on the same program folder.
    ui::SharedFolderPage page;
    bool ready = false;
    // Clicking before the page reports initialised could find the page not ready, so the loop
    // waits for it.
    QObject::connect(&page, &ui::SharedFolderPage::initialised, [&] { ready = true; });
    page.resize(700, 500);
    page.show();
    while (!ready) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::vector<Run> pageRuns;
    for (int i = 0; i < runs; ++i) pageRuns.push_back(refreshAllOnThePage(page));
    // Runs are ordered by total time. The median run supplies the time, the 99th-percentile gap
    // and the tick count, while the worst work and gap come from every run.
    std::sort(pageRuns.begin(), pageRuns.end(),
              [](const Run& a, const Run& b) { return a.doneMs < b.doneMs; });
    const Run& median = pageRuns[pageRuns.size() / 2];
    double worstWork = 0, worstGap = 0;
    for (const Run& r : pageRuns) {
        worstWork = std::max(worstWork, r.longestWorkMs);
        worstGap = std::max(worstGap, r.longestGapMs);
    }
    std::printf(
        "Refresh All of %ld files, median of %d: headless %.0f ms; on the page %.0f ms "
        "(%.2fx)\n",
        files, runs, headlessMs[headlessMs.size() / 2], median.doneMs,
        median.doneMs / headlessMs[headlessMs.size() / 2]);
    std::printf(
        "the UI thread's longest work between two 1 ms ticks: %.1f ms CPU (target at "
        "most 50); wall-clock gap at most %.1f ms, 99th percentile %.1f ms over %d "
        "ticks (on a shared machine)\n",
        worstWork, worstGap, median.gap99Ms, median.ticks);
    // Passes when the longest UI-thread work in any run is at most 50 ms of CPU.
    return worstWork <= 50 ? 0 : 1;
}
