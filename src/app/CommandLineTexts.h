#pragma once

#include "base/LocalizableText.h"

#include <cstddef>
#include <string>
#include <string_view>

// The command line's texts in the user's language. It runs without Qt, so the tray app's Korean
// catalogue is compiled into it as a table (generated at build time from src/ui/i18n); a text the
// catalogue does not hold stays English, as in the tray app.
namespace nearkit::app {

enum class Language { english, korean };

// The language of messages as the C library chooses it: the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty. Korean ("ko", "ko_KR", "ko_KR.UTF-8") only where the terminal
// takes UTF-8, the only encoding the table is written in. Pure: null stands for unset.
Language languageFromLocale(const char* lcAll, const char* lcMessages, const char* lang);
// The process's, read from its environment once.
Language commandLineLanguage();
// "en" or "ko", for the ICU texts (relative times).
std::string_view languageTag(Language language);

// `english` (a key of the tray app's catalogue under `context`) in `language`.
std::string translated(std::string_view context, std::string_view english, Language language = commandLineLanguage());
// The text with its values inserted, as the tray app shows it.
std::string localized(const LocalizableText& text, Language language = commandLineLanguage());

// One row of the generated table.
struct CatalogueEntry {
    const char* context;
    const char* source;
    const char* translation;
};

}
