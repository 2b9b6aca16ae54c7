#include "UiTestSupport.h"

#include "support/TempFolder.h"
#include "ui/Localization.h"
#include "ui/SetupView.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <map>

namespace nearkit::test {
namespace {

struct Message {
    QString translation;
    bool finished = false;
};
using Catalogue = std::map<std::pair<QString, QString>, Message>;   // (context, source) → message

Catalogue readCatalogue(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    Catalogue catalogue;
    QString context, source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"source") {
            source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            auto type = xml.attributes().value("type");
            bool finished = type.isEmpty();
            catalogue[{ context, source }] = { xml.readElementText(), finished };
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return catalogue;
}

QStringList placeholders(const QString& text)
{
    QStringList found;
    auto matches = QRegularExpression("%[1-9]").globalMatch(text);
    while (matches.hasNext())
        found << matches.next().captured();
    found.sort();
    return found;
}

// Every text the code marks for translation, as lupdate finds it today, has a finished Korean
// translation with the same placeholders: a text added to the code without one fails here.
TEST(Translation, NoTextOfTheAppIsMissingFromTheKoreanCatalogue)
{
    TempFolder scratch;
    QString fresh = QString::fromStdString(scratch.file("fresh.ts"));
    QProcess lupdate;
    lupdate.start(LUPDATE, { "-silent", "-locations", "none", "-tr-function-alias",
                             "QT_TRANSLATE_NOOP+=NEARKIT_TRANSLATE_NOOP", SOURCE_DIR "/src/ui", SOURCE_DIR "/src/setup",
                             "-ts", fresh });
    ASSERT_TRUE(lupdate.waitForFinished(60000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

    Catalogue korean = readCatalogue(SOURCE_DIR "/src/ui/i18n/nearkit_ko.ts");
    Catalogue wanted = readCatalogue(fresh);
    ASSERT_GT(wanted.size(), 40u);
    for (const auto& [key, unused] : wanted) {
        SCOPED_TRACE(key.first.toStdString() + ": " + key.second.toStdString());
        auto found = korean.find(key);
        ASSERT_NE(found, korean.end()) << "not in the Korean catalogue";
        EXPECT_TRUE(found->second.finished);
        EXPECT_FALSE(found->second.translation.isEmpty());
        EXPECT_EQ(placeholders(found->second.translation), placeholders(key.second));
    }
}

TEST(Translation, KoreanForKoreanAndEnglishForEveryOtherLanguage)
{
    for (const char* name : { "en_US", "de_DE", "ja_JP", "C" })
        EXPECT_EQ(ui::translationFor(QLocale(name)), nullptr) << name;

    auto korean = ui::translationFor(QLocale("ko_KR"));
    ASSERT_NE(korean, nullptr);
    QCoreApplication::installTranslator(korean.get());
    UiHome home;
    auto& model = home.model();
    waitForStatuses(model);
    ui::SetupView view(model);
    QStringList texts;
    for (auto* label : view.findChildren<QLabel*>())
        texts << label->text();
    QCoreApplication::removeTranslator(korean.get());
    EXPECT_TRUE(texts.contains(QString::fromUtf8("사용해 보기")));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("이 컴퓨터에 없음")));
    EXPECT_FALSE(texts.contains("Try it"));
}

}
}
