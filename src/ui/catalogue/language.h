// The language file's texts as Qt strings, for the catalogue's windows.
#pragma once

#include "app/configuration.h"

#include <QString>

namespace velloran::ui {

inline QString languageQText(const char* section, const char* key) {
    return QString::fromStdString(app::languageText(section, key));
}

// A text that older language files lack: `fallback` when the key is missing.
inline QString languageQTextOr(const char* section, const char* key, const char* fallback) {
    std::string text = app::languageText(section, key);
    return QString::fromStdString(text == app::kMissingText ? std::string(fallback) : text);
}

}  // namespace velloran::ui
