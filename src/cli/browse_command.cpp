// velloran-cli browse [TREEPATH]: the Media Files page without a screen. It
// shows the media tree as a player sees it and the file list of a container,
// read from the published catalogue and the files themselves; it writes
// nothing, so it may run while the control panel runs.
#include "app/configuration.h"
#include "app/media_files_texts.h"
#include "browser/list_fill.h"
#include "browser/media_tree.h"
#include "browser/memory_tree.h"
#include "browser/row_sink.h"
#include "catalogue/db/catalogue_files.h"
#include "cli/command.h"
#include "cli/json.h"
#include "cli/program_folder.h"
#include "platform/dir.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace velloran::cli {

namespace {

using browser::kNoItem;
using browser::TreeItem;

const Usage kBrowseUsage = {
    "browse",
    "[TREEPATH]",
    "The media tree and the file lists as players see them, read from the published catalogue.",
    {{"--files", nullptr, nullptr, "the file list even of an item that has children (a folder)"},
     kJsonOption,
     kDirOption},
    "TREEPATH:\n"
    "  none               the roots of the media tree\n"
    "  a container        its children as the tree shows them after expanding it, one a\n"
    "                     line, with a trailing \"/\" when the child can be expanded\n"
    "                     (e.g. Music, Music/Genres, Photo/Folders/Pictures)\n"
    "  an item without    the file list the Media Files page shows for it: a line of\n"
    "  children           column titles, then one tab-separated line a file\n"
    "                     (e.g. \"Music/All Tracks\", Music/Genres/rock,\n"
    "                     Music/Playlists/party.m3u, Movie/Folders/Films)\n"
    "With --json, a row is one object keyed by column title.\n"};

// A cell of a tab-separated line: tabs and line ends inside a file name would
// break the line, so they are written as \t, \n and \r.
std::string tsvCell(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

// Prints the file list as it is filled: the fill hands over whole rows in
// order, in small batches, so the output follows the parsing instead of
// waiting for the whole list.
class PrintingRowSink final : public browser::RowSink {
  public:
    explicit PrintingRowSink(bool json) : json_(json) {}

    void deleteAllColumns() override { columns_.clear(); }
    void insertColumn(int index, const std::string& title, int) override {
        if (index < 0 || index > static_cast<int>(columns_.size())) index = columns_.size();
        columns_.insert(columns_.begin() + index, title);
    }
    int columnCount() const override { return static_cast<int>(columns_.size()); }
    std::string columnTitle(int column) const override {
        return column >= 0 && column < columnCount() ? columns_[column] : std::string();
    }
    void deleteAllRows() override {}
    void insertRows(std::vector<browser::ListRow> rows) override {
        header();
        for (browser::ListRow& row : rows) {
            row.cells.resize(std::max<size_t>(columns_.size(), 1));
            print(row.cells);
        }
        std::fflush(stdout);
    }

    // Prints the header of an empty list.
    void finish() { header(); }

  private:
    void header() {
        if (headerDone_ || json_) return;
        std::string line;
        for (size_t i = 0; i < columns_.size(); ++i) line += (i ? "\t" : "") + tsvCell(columns_[i]);
        std::printf("%s\n", line.c_str());
        headerDone_ = true;
    }
    void print(const std::vector<std::string>& cells) {
        std::string line;
        if (json_) {
            line = "{";
            for (size_t i = 0; i < cells.size() && i < columns_.size(); ++i) {
                line += (i ? "," : "") + jsonQuote(columns_[i]) + ":" + jsonQuote(cells[i]);
            }
            line += "}";
        } else {
            for (size_t i = 0; i < cells.size(); ++i) line += (i ? "\t" : "") + tsvCell(cells[i]);
        }
        std::printf("%s\n", line.c_str());
    }

    bool json_;
    std::vector<std::string> columns_;
    bool headerDone_ = false;
};

std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// The child of `parent` named by the next parts of the path. A group value or
// a folder name may itself hold "/" (an artist "AC/DC"), so the longest run
// of parts that names a child wins. Returns how many parts it took (0: none).
size_t matchChild(const browser::MemoryTree& tree, TreeItem parent,
                  const std::vector<std::string>& parts, size_t from, TreeItem& found) {
    for (size_t end = parts.size(); end > from; --end) {
        std::string text = parts[from];
        for (size_t i = from + 1; i < end; ++i) text += "/" + parts[i];
        TreeItem child = tree.findChild(parent, text);
        if (child != kNoItem) {
            found = child;
            return end - from;
        }
    }
    return 0;
}

// Roots are always expanded (OnlineMedia has no children); other items when
// they show an expand button.
bool isContainer(const browser::MemoryTree& tree, TreeItem item) {
    return tree.parent(item) == kNoItem || tree.hasChildren(item);
}

void printChildren(const browser::MemoryTree& tree, TreeItem item, bool json) {
    for (TreeItem child : tree.children(item)) {
        const std::string text = tree.text(child);
        const bool button = tree.hasChildren(child);
        if (json) {
            std::printf("{\"name\":%s,\"expandable\":%s}\n", jsonQuote(text).c_str(),
                        button ? "true" : "false");
        } else {
            std::printf("%s%s\n", tsvCell(text).c_str(), button ? "/" : "");
        }
    }
}

int runBrowse(const std::vector<std::string>& arguments) {
    Arguments parsed;
    if (ParseResult r = parseArguments(kBrowseUsage, arguments, parsed); r != kParsed)
        return r == kHelpPrinted ? kExitOk : kExitUsage;
    const std::vector<std::string>& rest = parsed.operands;
    if (rest.size() > 1) return usageError(kBrowseUsage, "one tree path at a time");
    CommonOptions options;
    if (!enterProgramFolder("browse", parsed, options)) return kExitFailed;
    const bool files = parsed.has("--files");
    if (!platform::fileExists(catalogue::db::kPublishedCatalogue)) {
        std::fprintf(stderr,
                     "velloran-cli browse: %s holds no catalogue (ares.dll is missing); add a "
                     "shared folder first\n",
                     platform::currentDirectory().c_str());
        return kExitFailed;
    }

    app::computeConfigurationPaths();
    app::loadBrandName();
    app::loadMediaFilesTexts();

    browser::MemoryTree tree;
    browser::MediaTreeModel model(tree);
    model.BuildRoots();

    const std::vector<std::string> parts =
        rest.empty() ? std::vector<std::string>() : splitPath(rest[0]);
    TreeItem item = kNoItem;
    std::string walked;
    for (size_t i = 0; i < parts.size();) {
        TreeItem child = kNoItem;
        const size_t taken = matchChild(tree, item, parts, i, child);
        if (taken == 0) {
            std::fprintf(stderr, "velloran-cli browse: %s has no item \"%s\"; it holds:\n",
                         walked.empty() ? "the tree" : walked.c_str(), parts[i].c_str());
            for (TreeItem c : tree.children(item)) {
                if (!tree.text(c).empty()) std::fprintf(stderr, "  %s\n", tree.text(c).c_str());
            }
            return kExitFailed;
        }
        i += taken;
        item = child;
        walked += (walked.empty() ? "" : "/") + tree.text(child);
        // Items on the way are expanded; the last one only when it is a
        // container (it has an expand button) and its files were not asked for.
        const bool last = i == parts.size();
        if (!last || (!files && isContainer(tree, item))) model.OnItemExpanding(item, true);
    }

    if (item == kNoItem || (!files && isContainer(tree, item))) {
        printChildren(tree, item, options.json);
        return kExitOk;
    }
    PrintingRowSink sink(options.json);
    browser::ListFill fill(sink);
    const int result = fill.fillNow(model, item);
    if (result != 0) {
        std::fprintf(stderr, "velloran-cli browse: cannot open the catalogue %s\n",
                     catalogue::db::kPublishedCatalogue);
        return kExitFailed;
    }
    sink.finish();
    return kExitOk;
}

const CommandRegistrar registrar({"browse",
                                  "[TREEPATH] [--files] [--json]: the media tree and file lists "
                                  "as players see them",
                                  runBrowse, &kBrowseUsage});

}  // namespace

}  // namespace velloran::cli
