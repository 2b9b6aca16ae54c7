#include "ui/Localization.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

namespace nearkit::ui {

namespace {

std::string& languageTag()
{
    static std::string tag = "en";
    return tag;
}

}

std::unique_ptr<QTranslator> translationFor(const QLocale& locale)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, "nearkit", "_", ":/i18n"))
        return nullptr;
    return translator;
}

void installTranslations(QCoreApplication& application)
{
    auto translator = translationFor(QLocale());
    if (!translator)
        return;
    // Qt's own words in our windows (a label's Copy and Select All, a dialog's OK), from the
    // system's Qt translations where they are installed; without them those stay English.
    auto qtTexts = std::make_unique<QTranslator>(&application);
    if (qtTexts->load(QLocale(translator->language()), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts.release());
    // Process-lifetime: the application keeps a pointer to it.
    translator->setParent(&application);
    QCoreApplication::installTranslator(translator.get());
    languageTag() = translator.release()->language().replace('_', '-').toStdString();
}

std::string shownLanguage()
{
    return languageTag();
}

QString withArguments(const QString& text, const QStringList& arguments)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            qsizetype index = text[i + 1].unicode() - '1';
            if (index < arguments.size()) {
                result += arguments[index];
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

QString localized(const LocalizableText& text)
{
    std::string context(text.context);
    std::string key(text.key);
    QStringList arguments;
    for (const auto& argument : text.arguments)
        arguments << qText(argument);
    return withArguments(QCoreApplication::translate(context.c_str(), key.c_str()), arguments);
}

}
