#pragma once

#include "base/LocalizableText.h"

#include <QString>
#include <memory>
#include <string>

class QCoreApplication;
class QLocale;
class QTranslator;

namespace nearkit::ui {

// The translation for the first of `locale`'s languages that Nearkit ships one for (Korean),
// from the catalogue built into the program; nothing for any other language, which reads English.
std::unique_ptr<QTranslator> translationFor(const QLocale& locale);

// Installs the translation for the user's language (LANG, LC_MESSAGES, LANGUAGE) when Nearkit
// ships one, and makes that language the one every text is shown in; English otherwise. Call
// once, before any window.
void installTranslations(QCoreApplication& application);

// The BCP 47 tag of the language the texts are shown in ("en" unless a translation was
// installed). Dates spelled out in words use it too, so a line never mixes two languages.
std::string shownLanguage();

// Translates a text of the layers below ui/ and inserts its values, in one pass, so that a
// "%2" inside a value stays as it is.
QString localized(const LocalizableText& text);

// Fills %1 … %9 of an already translated text in one pass.
QString withArguments(const QString& text, const QStringList& arguments);

inline QString qText(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

}
