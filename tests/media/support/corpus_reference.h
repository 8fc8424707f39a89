// The shared corpus's reference values (REFERENCE.tsv) and our lists of
// deliberate differences from them, for the corpus tests.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velloran::media::test {

using ReferenceRow = std::map<std::string, std::string>;

// The cells of a tab-separated line (a trailing tab gives an empty last cell).
std::vector<std::string> splitTabs(const std::string& line);

// One row per file of REFERENCE.tsv, keyed by column name, values unescaped
// (\t, \n, \r, \0, \\): the first row of each file that `take` accepts.
std::map<std::string, ReferenceRow> readReference(
    const std::function<bool(const ReferenceRow&)>& take);

// file -> fields, from a differences list (file<TAB>field<TAB>why; '#' lines
// are comments).
std::map<std::string, std::set<std::string>> readDifferences(const std::string& path);

}  // namespace velloran::media::test
