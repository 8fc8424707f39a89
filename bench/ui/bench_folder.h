// What both desktop benchmarks start from: the generated media tree (made once
// per work folder and album count) and a fresh program folder with an empty
// published catalogue, as the current directory.
#pragma once

#include <filesystem>
#include <string>

namespace bench {

// The tree of `albums` albums below `work`, generated when it is not there.
std::filesystem::path ensureTree(const std::filesystem::path& work, int albums);

// Makes `program` anew and enters it: the shipped English texts, the given
// brand, the default scan types and an empty catalogue taken back for work.
void enterFreshProgramFolder(const std::filesystem::path& program, const std::string& brand);

// The CPU time the calling thread has used, in ms: a wall-clock gap on a
// loaded machine is mostly waiting for a CPU, not work of ours.
double threadCpuMs();

}  // namespace bench
