// The Media Files page selecting "All Tracks" of the generated 20,000-file
// tree: how soon rows show, and how long the UI thread is ever held while the
// fill parses every track on its own thread. Measured twice (the fill's order,
// then sorted by a column), against the same fill into a memory list, headless,
// in the same run.
#include "app/configuration.h"
#include "app/scan_type_list.h"
#include "browser/list_fill.h"
#include "browser/media_tree.h"
#include "browser/memory_row_sink.h"
#include "browser/memory_tree.h"
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/subfolder_is_empty.h"
#include "catalogue/publish/publish.h"
#include "catalogue/scan/scan_jobs.h"
#include "bench_folder.h"
#include "ui_thread_watch.h"
#include "ui/browser/file_list_model.h"
#include "ui/browser/media_files_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using namespace velloran;

namespace {

// The figures of one selection of "All Tracks". Times are in ms, counted from the moment the
// selection is made.
struct Run {
    double firstRowMs = 0;
    double doneMs = 0;
    int rows = 0;
    int batches = 0;
    double longestBatchMs = 0;  // one batch's handling on the UI thread
    double longestGapMs = 0;    // the longest the event loop went unserved
    double gap99Ms = 0;
    double longestWorkMs = 0;  // the UI thread's own CPU time between two ticks
    int ticks = 0;
};

// Looks only one level down; returns nullptr when no direct child has that first-column text.
QTreeWidgetItem* childOf(QTreeWidgetItem* parent, const QString& text) {
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text) return parent->child(i);
    return nullptr;
}

Run selectAllTracks(ui::CMyMediaDisplayPage& page, int sortColumn) {
    Run run;
    QTreeWidget* tree = page.tree();
    QTreeWidgetItem* music = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == "Music") music = tree->topLevelItem(i);
    // Selecting the root first means the measured selection starts from an empty list, and waiting
    // for fills keeps an earlier fill's rows out of this run's counts.
    tree->setCurrentItem(music);  // a root: empties the list
    tree->expandItem(music);
    QTreeWidgetItem* all = childOf(music, "All Tracks");
    page.listFill().waitForFills();
    QCoreApplication::processEvents();
    // The list is empty here, so this only decides how arriving rows are placed: by the column, or
    // in the fill's order when the indicator is cleared with -1.
    if (sortColumn >= 0)
        page.list()->sortByColumn(sortColumn, Qt::AscendingOrder);
    else
        page.list()->header()->setSortIndicator(-1, Qt::AscendingOrder);

    ui::FileListModel* model = page.listModel();
    QElapsedTimer clock;
    // Restarted at each rowsAboutToBeInserted and read at the matching rowsInserted, so it times a
    // single insertion's handling.
    QElapsedTimer batch;
    bool done = false;
    auto c1 =
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, [&] { batch.start(); });
    auto c2 = QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] {
        ++run.batches;
        // Zero stands for "not yet seen", so only the first batch sets it.
        if (run.firstRowMs == 0) run.firstRowMs = clock.nsecsElapsed() / 1e6;
        // The view and the sorting model update within the notification.
        run.longestBatchMs = std::max(run.longestBatchMs, batch.nsecsElapsed() / 1e6);
    });
    auto c3 =
        QObject::connect(model, &ui::FileListModel::fillStateChanged, [&](bool running, int rows) {
            // Only the end of the fill counts; the start notification is ignored.
            if (running) return;
            run.rows = rows;
            run.doneMs = clock.nsecsElapsed() / 1e6;
            done = true;
        });
    // The clock and the watch start just before the selection, so both measure from the same
    // moment.
    bench::UiThreadWatch watch;
    clock.start();
    watch.start();
    tree->setCurrentItem(all);
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const bench::UiThreadFigures figures = watch.stop();
    run.longestWorkMs = figures.longestWorkMs;
    run.longestGapMs = figures.longestGapMs;
    run.gap99Ms = figures.gap99Ms;
    run.ticks = figures.ticks;
    // The lambdas capture this call's locals by reference. Leaving them connected would make the
    // next fill write into a finished frame.
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);
    return run;
}

void print(const char* what, const Run& r) {
    std::printf(
        "%s: %d rows in %.0f ms, first row after %.1f ms; %d batches, the longest handled in "
        "%.1f ms; the UI thread's longest work between two 1 ms ticks %.1f ms CPU (wall-clock "
        "gap at most %.1f ms over %d ticks, on a shared machine)\n",
        what, r.rows, r.doneMs, r.firstRowMs, r.batches, r.longestBatchMs, r.longestWorkMs,
        r.longestGapMs, r.ticks);
}

}  // namespace

int main(int argc, char** argv) {
    std::string work;
    int albums = 200;
    // Arguments are read in pairs, and unknown flags are skipped. A non-number for --albums gives
    // 0 from atoi and is rejected below.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--work") work = argv[i + 1];
        if (a == "--albums") albums = std::atoi(argv[i + 1]);
    }
    if (work.empty() || albums <= 0) {
        std::fprintf(stderr, "usage: bench_ui_media --work DIR [--albums N]\n");
        return 2;
    }
    QApplication app(argc, argv);
    const fs::path tree = bench::ensureTree(work, albums);
    bench::enterFreshProgramFolder(fs::path(work) / "program", "TAVRO");
    {
        catalogue::scan::SharedFolderList list;
        catalogue::scan::JobContext context;
        context.list = &list;
        catalogue::scan::ScanJobs jobs(context);
        if (!jobs.runAdd(tree.string() + "/", "Library")) {
            std::fprintf(stderr, "bench_ui_media: the add job failed\n");
            return 1;
        }
        std::printf("catalogue of %ld files\n", jobs.lastSummary().files);
    }

    // The baseline: the same fill, headless, into a list in memory.
    double headlessMs = 0;
    size_t headlessRows = 0;
    {
        browser::MemoryTree memoryTree;
        browser::MediaTreeModel model(memoryTree,
                                      {app::mediaFilesTexts(), std::string("TAVRO"), {}});
        model.BuildRoots();
        browser::TreeItem music = memoryTree.findChild(browser::kNoItem, "Music");
        model.ExpandNode(music);
        browser::MemoryRowSink sink;
        browser::ListFill fill(sink, {app::mediaFilesTexts(), {}});
        // Only the second fill is timed, so the headless figure excludes the cache's first load.
        fill.fillNow(model, memoryTree.findChild(music, "All Tracks"));  // warms the cache
        const auto start = std::chrono::steady_clock::now();
        fill.fillNow(model, memoryTree.findChild(music, "All Tracks"));
        headlessMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        headlessRows = sink.rows().size();
    }

    ui::CMyMediaDisplayPage page;
    page.resize(1000, 600);
    page.show();
    QCoreApplication::processEvents();
    // The unsorted run comes first and the sorted run second. If there were no "Artist" column,
    // indexOf would give -1, which selectAllTracks treats as unsorted.
    const Run plain = selectAllTracks(page, -1);
    const int artist = page.listModel()->columns().indexOf("Artist");
    const Run sorted = selectAllTracks(page, artist);
    print("All Tracks, the fill's order", plain);
    print("All Tracks, sorted by Artist", sorted);
    std::printf("headless fill of the same %zu rows: %.0f ms; the page takes %.2fx that\n",
                headlessRows, headlessMs, plain.doneMs / std::max(headlessMs, 0.001));
    // Only the UI thread's CPU time decides the result. Wall-clock gaps are printed but not
    // judged, since a shared machine stretches them.
    const bool ok = plain.longestWorkMs < 50 && sorted.longestWorkMs < 50;
    std::printf("UI thread never busy for 50 ms: %s\n", ok ? "yes" : "NO");
    fs::current_path("/");
    return ok ? 0 : 1;
}
