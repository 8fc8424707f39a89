/*
 * Reads two tab-separated files for the corpus tests. splitTabs cuts lines into cells,
 * readReference maps each data row's cells to the header's column names with values unescaped, and
 * readDifferences groups field names by file.
 */
#include "media/support/corpus_reference.h"

#include "common/generated_media.h"

#include <fstream>
#include <sstream>

namespace velloran::media::test {

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream s(line);
    std::string cell;
    while (std::getline(s, cell, '\t')) out.push_back(cell);
    // std::getline gives no cell after a final tab, so one is added; an empty line gives no cells.
    if (!line.empty() && line.back() == '\t') out.emplace_back();
    return out;
}

namespace {

std::string unescape(const std::string& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            char c = v[++i];
            // Only t, n, r and 0 are mapped; any other escaped character, backslash included,
            // stands for itself.
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c == '0' ? '\0' : c;
        } else {
            out += v[i];
        }
    }
    return out;
}

}  // namespace

std::map<std::string, ReferenceRow> readReference(
    const std::function<bool(const ReferenceRow&)>& take) {
    std::ifstream in(testmedia::corpusDir() + "/REFERENCE.tsv");
    std::string line;
    // If the file cannot be opened, nothing is read and the map comes back empty.
    std::getline(in, line);
    const std::vector<std::string> header = splitTabs(line);
    std::map<std::string, ReferenceRow> rows;
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = splitTabs(line);
        ReferenceRow row;
        // Cells beyond the header are dropped, and columns without a cell are absent from the row.
        for (size_t i = 0; i < header.size() && i < cells.size(); ++i)
            row[header[i]] = unescape(cells[i]);
        if (take(row) && !rows.count(row["file"])) rows[row["file"]] = row;
    }
    return rows;
}

std::map<std::string, std::set<std::string>> readDifferences(const std::string& path) {
    std::ifstream in(path);
    std::map<std::string, std::set<std::string>> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> cells = splitTabs(line);
        // Lines with fewer than two cells are skipped, and the reason column is not kept.
        if (cells.size() >= 2) out[cells[0]].insert(cells[1]);
    }
    return out;
}

}  // namespace velloran::media::test
