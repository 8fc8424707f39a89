#include "cli/program_folder.h"

#include "platform/named_mutex.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace velloran::cli {

bool takeCommonOptions(std::vector<std::string>& args, CommonOptions& options) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--dir") {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "velloran-cli: --dir needs a folder\n");
                return false;
            }
            options.dir = args[++i];
        } else if (a.rfind("--dir=", 0) == 0) {
            options.dir = a.substr(6);
        } else if (a == "--quiet" || a == "-q") {
            options.quiet = true;
        } else if (a == "--json") {
            options.json = true;
        } else {
            rest.push_back(a);
        }
    }
    args.swap(rest);
    if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) {
        std::fprintf(stderr, "velloran-cli: cannot use the program folder %s: %s\n",
                     options.dir.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

bool refuseWhileControlPanelRuns(const char* command) {
    if (!platform::NamedMutex::open("AVServer")) return false;
    std::fprintf(stderr,
                 "velloran-cli %s: the control panel is running; close it first (or use its "
                 "window) so that the two do not write the catalogue at the same time\n",
                 command);
    return true;
}

}  // namespace velloran::cli
