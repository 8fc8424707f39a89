// A fresh program folder for each test: a temporary folder that becomes the
// current directory, with VELLORAN_PLATFORM_ROOT pointing at a platform root
// of its own, so that tests run in parallel and never touch the user's files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace velloran::app::testing {

class ProgramFolderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The program folder (the current directory) and the platform root.
    const std::filesystem::path& folder() const { return program_; }
    const std::filesystem::path& platformRoot() const { return platform_; }

    // Writes "consumer.ini" with the brand (and WMV switch when >= 0).
    void writeConsumerIni(const std::string& brand, int wmv = -1);
    // Copies the shipped language.ini and language folder into the program folder.
    void installShippedLanguageFiles();

    static void writeText(const std::filesystem::path& path, const std::string& content);
    static std::string readText(const std::filesystem::path& path);

  private:
    std::filesystem::path root_;
    std::filesystem::path program_;
    std::filesystem::path platform_;
    std::filesystem::path previousDirectory_;
};

}  // namespace velloran::app::testing
