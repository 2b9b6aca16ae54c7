#include "app/CommandLineTexts.h"

#include <cstdlib>

namespace nearkit::app {

// Generated from src/ui/i18n/nearkit_ko.ts.
extern const CatalogueEntry kKoreanTexts[];
extern const size_t kKoreanTextsSize;

namespace {

bool isBlank(const char* value)
{
    return value == nullptr || *value == '\0';
}

}

Language languageFromLocale(const char* lcAll, const char* lcMessages, const char* lang)
{
    const char* chosen = !isBlank(lcAll) ? lcAll : !isBlank(lcMessages) ? lcMessages : lang;
    std::string_view locale = isBlank(chosen) ? "" : chosen;
    // language[_territory][.codeset][@modifier]
    std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    if (language != "ko")
        return Language::english;
    size_t dot = locale.find('.');
    if (dot == std::string_view::npos)
        return Language::korean;
    std::string codeset(locale.substr(dot + 1, locale.find('@', dot) - dot - 1));
    for (char& c : codeset)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return codeset == "utf-8" || codeset == "utf8" ? Language::korean : Language::english;
}

Language commandLineLanguage()
{
    static const Language language = languageFromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    return language;
}

std::string_view languageTag(Language language)
{
    return language == Language::korean ? "ko" : "en";
}

std::string translated(std::string_view context, std::string_view english, Language language)
{
    if (language == Language::korean) {
        for (size_t i = 0; i < kKoreanTextsSize; ++i) {
            if (kKoreanTexts[i].context == context && kKoreanTexts[i].source == english)
                return kKoreanTexts[i].translation;
        }
    }
    return std::string(english);
}

std::string localized(const LocalizableText& text, Language language)
{
    return withArguments(translated(text.context, text.key, language), text.arguments);
}

}
