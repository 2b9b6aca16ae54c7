#include "ui/ClientRow.h"

#include "ui/AppModel.h"
#include "ui/Icons.h"
#include "ui/Localization.h"
#include "ui/RelativeTime.h"
#include "ui/Typography.h"
#include "ui/UsageMatching.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace nearkit::ui {

namespace {

// Filled with the accent colour, as the suggested next step.
constexpr const char* kProminentStyle = "QPushButton { background-color: palette(highlight); color: palette(highlighted-text);"
                                        " border: none; border-radius: 6px; padding: 5px 16px; }"
                                        "QPushButton:disabled { background-color: palette(mid); }";

QString statusText(const ClientSetup::Status* status)
{
    using Kind = ClientSetup::Status::Kind;
    // Not read yet: saying nothing is better than a guess.
    if (!status)
        return {};
    switch (status->kind) {
    case Kind::notInstalled: return QCoreApplication::translate("ClientRow", "Not found on this computer");
    case Kind::notAdded: return QCoreApplication::translate("ClientRow", "Not added");
    case Kind::added: return QCoreApplication::translate("ClientRow", "Added");
    case Kind::addedElsewhere: return QCoreApplication::translate("ClientRow", "Added, but points to another copy of the app");
    }
    return {};
}

}

ClientRow::ClientRow(AppModel& model, ClientSetup::Client client) : m_model(model), m_client(client)
{
    setObjectName(QString("row-") + qText(ClientSetup::rawValue(client)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(12);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* name = makeLabel(TextStyle::bodySemibold, qText(ClientSetup::displayName(client)));
    name->setObjectName("name");
    m_status = secondary(makeLabel(TextStyle::callout));
    m_status->setObjectName("status");
    m_usage = secondary(makeLabel(TextStyle::callout));
    m_usage->setObjectName("usage");
    text->addWidget(name);
    text->addWidget(m_status);
    text->addWidget(m_usage);
    row->addLayout(text, 1);

    m_busy = new QProgressBar;
    m_busy->setObjectName("busy");
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(56, 10);
    m_action = new QPushButton;
    m_action->setObjectName("action");
    m_action->setAutoDefault(false);
    QObject::connect(m_action, &QPushButton::clicked, this, [this] { m_model.connect(m_client); });
    m_check = new QLabel;
    m_check->setObjectName("check");
    m_check->setPixmap(symbolIcon(Symbol::checkmarkCircleGreen).pixmap(18, 18));
    m_check->setAccessibleName(QCoreApplication::translate("ClientRow", "Added"));
    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    controls->addWidget(m_busy, 0, Qt::AlignVCenter);
    controls->addWidget(m_action);
    controls->addWidget(m_check);
    if (client == ClientSetup::Client::claudeCode) {
        m_copy = new QPushButton(QCoreApplication::translate("ClientRow", "Copy Command"));
        m_copy->setObjectName("copy");
        m_copy->setAutoDefault(false);
        QObject::connect(m_copy, &QPushButton::clicked, this, [this] { m_model.copyTerminalCommand(); });
        controls->addWidget(m_copy);
    }
    // The controls line up with the AI app's name, the row's first line.
    row->addLayout(controls);
    row->setAlignment(controls, Qt::AlignTop);
    text->setContentsMargins(0, std::max(0, (m_action->sizeHint().height() - name->sizeHint().height()) / 2), 0, 0);
}

void ClientRow::refresh(bool prominent, bool locationWarning)
{
    using Kind = ClientSetup::Status::Kind;
    auto found = m_model.statuses().find(m_client);
    const ClientSetup::Status* status = found == m_model.statuses().end() ? nullptr : &found->second;
    Kind kind = status ? status->kind : Kind::notInstalled;
    m_status->setText(statusText(status));

    std::optional<mcp::UsageLog::Entry> usage;
    if (kind == Kind::added || kind == Kind::addedElsewhere)
        usage = usageEntry(m_client, m_model.usage());
    if (usage) {
        m_usage->setText(withArguments(QCoreApplication::translate("ClientRow", "%1 calls, last %2"),
            { QString::number(usage->calls), relativeTime(usage->lastSeen, WallClock::now()) }));
    }
    m_usage->setVisible(bool(usage));

    bool busy = m_model.busyClient() == m_client;
    m_busy->setVisible(busy);
    bool offersAction = !busy && (kind == Kind::notAdded || kind == Kind::addedElsewhere);
    m_action->setVisible(offersAction);
    if (offersAction) {
        bool isProminent = kind == Kind::notAdded && prominent;
        m_action->setText(
            kind == Kind::notAdded ? QCoreApplication::translate("ClientRow", "Add") : QCoreApplication::translate("ClientRow", "Update"));
        m_action->setProperty("prominent", isProminent);
        m_action->setStyleSheet(isProminent ? kProminentStyle : "");
        m_action->setEnabled(!locationWarning);
    }
    m_check->setVisible(!busy && kind == Kind::added);
    if (m_copy) {
        m_copy->setVisible(!busy);
        m_copy->setEnabled(!locationWarning);
    }
}

}
