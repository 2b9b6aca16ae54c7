#include "ui/Localization.h"

#include <QCoreApplication>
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

void installTranslations(QCoreApplication& application)
{
    // Process-lifetime: the application keeps a pointer to it.
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(), "nearkit", "_", ":/i18n")) {
        QCoreApplication::installTranslator(translator);
        languageTag() = translator->language().replace('_', '-').toStdString();
    }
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
