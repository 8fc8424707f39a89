// A temporary program folder for the browser tests: its own platform root,
// the current directory while the test runs, an empty published catalogue,
// the shipped English texts, and helpers that build media trees and scan them
// into the published catalogue the way the Add button does.
#pragma once

#include "app/media_files_texts.h"
#include "browser/memory_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velloran::browser::testing {

namespace fs = std::filesystem;

void writeBytes(const std::string& path, const std::string& bytes);
std::string readBytes(const std::string& path);

// An MPEG-1 layer III file of three 128 kbit/s frames, with an ID3v2.3 tag
// holding the non-empty texts (no tag at all when every text is empty).
std::string mp3File(const std::string& title = {}, const std::string& artist = {},
                    const std::string& album = {}, const std::string& genre = {},
                    const std::string& year = {});

// A file made by a real encoder (see common/generated_media.h).
std::string generatedFile(const std::string& name);

// The shipped English language file's texts.
std::shared_ptr<const app::MediaFilesTexts> englishTexts();

// The children of `item` as the tree shows them: one text per child, with a
// trailing "/" when the child has an expand button.
std::vector<std::string> childLines(const MemoryTree& tree, TreeItem item);

class BrowserTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A path below the media folder.
    std::string media(const std::string& relative = {}) const;
    // Writes a file below the media folder, making its folders.
    void put(const std::string& relative, const std::string& bytes = "x");
    // Scans a folder below the media folder as a new shared folder (an Add
    // job, published at its end).
    void share(const std::string& relative, const std::string& displayName);

    std::string root_;
    fs::path previous_;
};

}  // namespace velloran::browser::testing
