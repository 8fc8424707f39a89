// The registry keys that point the image library at the program folder while
// the program runs. Start-up writes them; exit puts back what it found: keys
// that did not exist are deleted (a key that still has subkeys stays), values
// that existed get their earlier data again. So a second start, which ends at
// once, leaves the running instance's keys as they were, and another
// installation's keys survive a run of this program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velloran::app {

inline constexpr char kImageLibraryRootKey[] = "SOFTWARE\\ImageMagick";
inline constexpr char kImageLibraryVersionKey[] = "SOFTWARE\\ImageMagick\\6.0.4";
inline constexpr char kImageLibraryQuantumKey[] = "SOFTWARE\\ImageMagick\\6.0.4\\Q:16";
inline constexpr char kImageLibraryCurrentKey[] = "SOFTWARE\\ImageMagick\\Current";

class ImageLibraryKeys {
  public:
    // Records the earlier state, then writes the values with `folder` as the
    // data. Failures are ignored.
    void write(const std::string& folder);
    // Puts back the state recorded by write(); nothing when write() did not run.
    void restore();

  private:
    struct SavedValue {
        const char* key;
        const char* name;
        std::optional<std::string> text;
        std::optional<uint32_t> number;
    };
    bool written_ = false;
    std::vector<std::pair<const char*, bool>> keyExisted_;
    std::vector<SavedValue> values_;
};

}  // namespace velloran::app
