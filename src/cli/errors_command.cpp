// velloran-cli errors [PATH] [--json]: why files are missing from the
// catalogue. Lists the files of one shared folder (or of all) that a scan or
// the change watcher left out, or whose tags could not be read, with the
// reason, from the published catalogue of the program folder: the list the
// Shared Folder page's "Error Information" shows.
#include "catalogue/db/catalogue_files.h"
#include "catalogue/db/error_list.h"
#include "cli/command.h"
#include "cli/json.h"
#include "cli/program_folder.h"
#include "platform/dir.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace velloran::cli {

namespace {

const Usage kErrorsUsage = {"errors",
                            "[PATH]",
                            "The files of one shared folder (or of all) that were left out of the "
                            "catalogue or whose\ntags could not be read, with the reason.",
                            {kJsonOption, kDirOption, kQuietOption}};

int runErrors(const std::vector<std::string>& argsIn) {
    std::string start = platform::currentDirectory();
    Arguments parsed;
    if (ParseResult r = parseArguments(kErrorsUsage, argsIn, parsed); r != kParsed)
        return r == kHelpPrinted ? kExitOk : kExitUsage;
    const std::vector<std::string>& args = parsed.operands;
    if (args.size() > 1) return usageError(kErrorsUsage, "one folder at a time");
    CommonOptions common;
    if (!enterProgramFolder("errors", parsed, common)) return kExitFailed;
    std::string folder;
    if (!args.empty()) {
        std::filesystem::path p(args[0]);
        if (!p.is_absolute()) p = std::filesystem::path(start) / p;
        folder = platform::withTrailingSeparator(p.lexically_normal().string());
    }
    if (!platform::fileExists(catalogue::db::kPublishedCatalogue)) {
        if (!common.json && !common.quiet) std::printf("no catalogue in this folder\n");
        return kExitOk;
    }
    auto rows = catalogue::db::listErrorInfo(catalogue::db::kPublishedCatalogue, folder);
    for (const auto& row : rows) {
        if (common.json) {
            std::printf("{\"file\":%s,\"message\":%s,\"folder\":%s,\"sharedFolder\":%s}\n",
                        jsonQuote(row.filename).c_str(), jsonQuote(row.message).c_str(),
                        jsonQuote(row.parentDir).c_str(), jsonQuote(row.sharedRoot).c_str());
        } else {
            std::printf("%s\t%s\n", row.filename.c_str(), row.message.c_str());
        }
    }
    if (rows.empty() && !common.json && !common.quiet) {
        std::printf(folder.empty() ? "no file was left out of the catalogue\n"
                                   : "no file of this folder was left out of the catalogue\n");
    }
    return kExitOk;
}

const CommandRegistrar registrar({"errors",
                                  "[PATH] [--json]: list the files left out of the catalogue (or "
                                  "whose tags could not be read) and why",
                                  runErrors, &kErrorsUsage});

}  // namespace

}  // namespace velloran::cli
