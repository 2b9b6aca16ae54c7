#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <string>
#include <thread>

namespace nearkit::ui {

// What one update check found.
struct UpdateCheckResult {
    enum class Kind { notConfigured, upToDate, available, failed };

    Kind kind = Kind::notConfigured;
    std::string version;   // available: the newer version; upToDate: ours
    std::string link;      // available: the release's https:// page, possibly empty
    std::string reason;    // failed: why, in English from the network layer

    // The sentence the dialog shows (translated; a link is a separate line).
    QString message() const;
};

// Reads the update feed and compares its newest version with ours. Blocks; any thread.
UpdateCheckResult checkFeed(const std::string& feedUrl, const std::string& currentVersion);

// The check for a newer version, run only when the user asks for it. It reads the appcast at
// the feed address fixed at build time and shows what it found in a small dialog, with a link
// to open in the browser; it never downloads or runs anything itself.
class DirectUpdater : public QObject {
    Q_OBJECT

public:
    explicit DirectUpdater(std::string feedUrl = defaultFeedUrl(), std::string currentVersion = defaultVersion());
    ~DirectUpdater() override;   // waits for a running check

    static std::string defaultFeedUrl();
    static std::string defaultVersion();

    // Prepares the checker at launch. It never checks on its own.
    void start();
    // Checks in the background and shows the result; while a check runs, another is ignored.
    void checkForUpdates();

    // The dialog of the last check, while it is open.
    QMessageBox* dialog() const { return m_dialog; }

signals:
    void checked(const nearkit::ui::UpdateCheckResult& result);

private:
    void show(const UpdateCheckResult& result);

    std::string m_feedUrl;
    std::string m_currentVersion;
    bool m_started = false;
    bool m_checking = false;
    std::thread m_thread;
    QPointer<QMessageBox> m_dialog;
};

}
