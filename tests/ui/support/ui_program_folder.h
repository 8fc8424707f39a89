// A program folder for one widget test: the shipped language files, a brand,
// the platform state below a temporary root, the folder as the current
// directory, and a main-window title unique to the test.
#pragma once

#include <string>

namespace velloran::uitest {

class UiProgramFolder {
  public:
    explicit UiProgramFolder(const std::string& brand);
    ~UiProgramFolder();
    UiProgramFolder(const UiProgramFolder&) = delete;
    UiProgramFolder& operator=(const UiProgramFolder&) = delete;

    const std::string& dir() const { return dir_; }
    const std::string& title() const { return title_; }
    std::string read(const std::string& name) const;
    void write(const std::string& name, const std::string& content) const;
    // Sets a text of the language file in force.
    void setLanguageText(const std::string& section, const std::string& key,
                         const std::string& value) const;
    // Switches to a shipped language file ("00" to "05"), as "language.ini"
    // chooses it, keeping the test's main-window title.
    void useLanguage(const std::string& number);

  private:
    std::string languageFile_;
    std::string root_;
    std::string dir_;
    std::string title_;
    std::string previousDir_;
};

}  // namespace velloran::uitest
