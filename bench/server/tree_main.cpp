// bench_server_tree DIR [ALBUMS]: writes the benchmark's media tree (200
// albums of 100 files make the 20,000-file tree) and prints its size.
#include <cstdio>
#include <cstdlib>

#include "media_tree.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_server_tree DIR [ALBUMS]\n");
        return 2;
    }
    const int albums = argc > 2 ? std::atoi(argv[2]) : 200;
    const bench::TreeStats stats = bench::generateTree(argv[1], albums);
    std::printf("%ld files in %ld album folders, %llu bytes\n", stats.files, stats.folders,
                static_cast<unsigned long long>(stats.bytes));
    return 0;
}
