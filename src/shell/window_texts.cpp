/*
 * Builds the About page's numbered language keys and forwards LanguageKey lookups to
 * app::languageText.
 */
#include "shell/window_texts.h"

#include "app/configuration.h"

namespace velloran::shell {

std::string about_keys::tavroTextKey(size_t index) {
    // Index 0 gives Tavro_Words0 and index 5 gives Tavro_Word5.
    if (index == 0) return "Tavro_Words0";
    return "Tavro_Word" + std::to_string(index);
}

std::string languageText(const LanguageKey& key) {
    return app::languageText(key.section, key.key);
}

}  // namespace velloran::shell
