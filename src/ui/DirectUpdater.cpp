#include "ui/DirectUpdater.h"

#include "nearkit/UpdateFeed.h"
#include "nearkit/Version.h"
#include "ui/Appcast.h"
#include "ui/Icons.h"
#include "ui/Localization.h"
#include "wrap/curl/HttpClient.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace nearkit::ui {

namespace {

}

QString UpdateCheckResult::message() const
{
    switch (kind) {
    case Kind::notConfigured: return QCoreApplication::translate("DirectUpdater", "Updates are not configured for this build.");
    case Kind::upToDate:
        return withArguments(QCoreApplication::translate("DirectUpdater", "Tarsel Nearkit %1 is the newest version."), { qText(version) });
    case Kind::available: return withArguments(QCoreApplication::translate("DirectUpdater", "Tarsel Nearkit %1 is available."), { qText(version) });
    case Kind::failed: return withArguments(QCoreApplication::translate("DirectUpdater", "Could not check for updates: %1."), { qText(reason) });
    }
    return {};
}

UpdateCheckResult checkFeed(const std::string& feedUrl, const std::string& currentVersion)
{
    using Kind = UpdateCheckResult::Kind;
    if (feedUrl.empty())
        return { Kind::notConfigured, {}, {}, {} };
    auto feed = curl::httpGet(feedUrl);
    if (!feed)
        return { Kind::failed, {}, {}, feed.error().description };
    auto newest = newestRelease(*feed);
    if (!newest)
        return { Kind::failed, {}, {}, newest.error().description };
    if (compareVersions(newest->version, currentVersion) > 0)
        return { Kind::available, newest->version, newest->link, {} };
    return { Kind::upToDate, currentVersion, {}, {} };
}

DirectUpdater::DirectUpdater(std::string feedUrl, std::string currentVersion)
    : m_feedUrl(std::move(feedUrl))
    , m_currentVersion(std::move(currentVersion))
{
}

DirectUpdater::~DirectUpdater()
{
    if (m_thread.joinable())
        m_thread.join();
}

std::string DirectUpdater::defaultFeedUrl()
{
    return NEARKIT_UPDATE_FEED_URL;
}

std::string DirectUpdater::defaultVersion()
{
    return NEARKIT_VERSION;
}

void DirectUpdater::start()
{
    m_started = true;
}

void DirectUpdater::checkForUpdates()
{
    start();
    if (m_checking)
        return;
    m_checking = true;
    if (m_thread.joinable())
        m_thread.join();
    m_thread = std::thread([this] {
        auto result = checkFeed(m_feedUrl, m_currentVersion);
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                m_checking = false;
                show(result);
                emit checked(result);
            },
            Qt::QueuedConnection);
    });
}

void DirectUpdater::show(const UpdateCheckResult& result)
{
    if (m_dialog)
        m_dialog->close();
    auto* dialog = new QMessageBox(result.kind == UpdateCheckResult::Kind::failed ? QMessageBox::Warning : QMessageBox::Information,
        QCoreApplication::translate("DirectUpdater", "Check for Updates"), result.message());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowIcon(applicationIcon());
    dialog->setTextFormat(Qt::PlainText);
    if (!result.link.empty()) {
        // The link comes from the feed: shown as plain text and opened only through the button,
        // never interpreted as markup.
        dialog->setText(result.message() + "\n\n" + qText(result.link));
        auto* open = dialog->addButton(QCoreApplication::translate("DirectUpdater", "Open Download Page"), QMessageBox::AcceptRole);
        QObject::connect(open, &QPushButton::clicked, dialog, [link = qText(result.link)] { QDesktopServices::openUrl(QUrl(link)); });
    }
    dialog->addButton(QMessageBox::Ok);
    m_dialog = dialog;
    dialog->open();
}

}
