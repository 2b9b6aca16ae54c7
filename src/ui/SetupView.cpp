#include "ui/SetupView.h"

#include "mcp/ToolTable.h"
#include "setup/ExecutableLocation.h"
#include "ui/AppModel.h"
#include "ui/ClientRow.h"
#include "ui/Icons.h"
#include "ui/Localization.h"
#include "ui/Typography.h"
#include "ui/UsageMatching.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStringList>
#include <QVBoxLayout>

namespace nearkit::ui {

namespace {

const QColor kOrange(255, 149, 0);

// The list's background: a rounded rectangle in a faint tint of the text colour.
class RoundedPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.06f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

QVBoxLayout* stack(int spacing)
{
    auto* layout = new QVBoxLayout;
    layout->setSpacing(spacing);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// The tools the catalogue lists, in its order, as the window names them.
QString toolNames()
{
    QStringList names;
    for (const mcp::ToolRow& tool : mcp::toolTable())
        names << QString::fromUtf8(tool.name.data(), qsizetype(tool.name.size()));
    return names.join(QStringLiteral(", "));
}

QLabel* selectable(QLabel* label)
{
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setCursor(Qt::IBeamCursor);
    return label;
}

}

SetupView::SetupView(AppModel& model) : m_model(model)
{
    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(24, 24, 24, 24);
    content->setSpacing(18);

    auto* header = stack(6);
    header->addWidget(
        makeLabel(TextStyle::title, QCoreApplication::translate("SetupView", "Let your AI read PDFs, scans and images on this computer")));
    header->addWidget(secondary(makeLabel(TextStyle::body,
        QCoreApplication::translate("SetupView",
            "Your AI apps get tools that turn files into plain text with "
            "this computer's own OCR, before the text goes into the chat. Plain text takes fewer "
            "tokens than a PDF or a picture."))));
    content->addLayout(header);

    m_warning = new QWidget;
    m_warning->setObjectName("warning");
    auto* warningLayout = new QHBoxLayout(m_warning);
    warningLayout->setContentsMargins(0, 0, 0, 0);
    warningLayout->setSpacing(6);
    auto* warningIcon = new QLabel;
    warningIcon->setPixmap(symbolIcon(Symbol::warningTriangleOrange).pixmap(16, 16));
    // The sentence an Add button would answer with, said before anyone clicks; the path is the
    // process's own, so it never changes while the window lives.
    auto* warningText = makeLabel(TextStyle::body, localized(ClientSetup::Failure::notInApplications(model.executablePath()).localizable()));
    QPalette orange = warningText->palette();
    orange.setColor(QPalette::WindowText, kOrange);
    warningText->setPalette(orange);
    warningLayout->addWidget(warningIcon, 0, Qt::AlignTop);
    warningLayout->addWidget(warningText, 1);
    content->addWidget(m_warning);

    auto* list = new RoundedPanel;
    list->setObjectName("list");
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(12, 0, 12, 0);
    rows->setSpacing(0);
    for (auto client : ClientSetup::allClients) {
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        divider->setStyleSheet("color: palette(midlight);");
        rows->addWidget(divider);
        m_dividers.push_back(divider);
        m_rows.push_back(new ClientRow(model, client));
        rows->addWidget(m_rows.back());
    }
    content->addWidget(list);
    m_list = list;

    m_message = selectable(makeLabel(TextStyle::callout));
    m_message->setObjectName("message");
    content->addWidget(m_message);

    auto* tryIt = stack(6);
    auto* tryItTitle = makeLabel(TextStyle::headline, QCoreApplication::translate("SetupView", "Try it"));
    tryItTitle->setWordWrap(false);
    tryIt->addWidget(tryItTitle);
    tryIt->addWidget(selectable(makeLabel(TextStyle::body,
        QCoreApplication::translate("SetupView",
            "Ask your AI: \u201CUse local_extract_text to read ~/Downloads/invoice.pdf "
            "and tell me the total.\u201D"))));
    tryIt->addWidget(secondary(makeLabel(TextStyle::callout, QCoreApplication::translate("SetupView", "Tools: %1.").arg(toolNames()))));
    content->addLayout(tryIt);

    content->addWidget(secondary(makeLabel(TextStyle::callout,
        QCoreApplication::translate("SetupView",
            "These tools read files on this computer and send nothing anywhere. Your AI app "
            "still sends the text it receives to its own service, as with anything you "
            "paste into it."))));

    QObject::connect(&model, &AppModel::changed, this, &SetupView::refresh);
    refresh();
}

void SetupView::refresh()
{
    bool locationWarning = ClientSetup::wouldGoAway(m_model.executablePath());
    m_warning->setVisible(locationWarning);

    std::optional<ClientSetup::Client> prominentClient;
    for (auto client : ClientSetup::allClients) {
        auto found = m_model.statuses().find(client);
        if (found != m_model.statuses().end() && found->second.kind == ClientSetup::Status::Kind::notAdded) {
            prominentClient = client;
            break;
        }
    }
    bool firstShown = true;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        bool shown = isListed(m_rows[i]->client(), m_model.statuses());
        m_rows[i]->setVisible(shown);
        m_dividers[i]->setVisible(shown && !firstShown);
        firstShown = firstShown && !shown;
        m_rows[i]->refresh(prominentClient == m_rows[i]->client(), locationWarning);
    }

    const auto& message = m_model.setupMessage();
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());

    // Fixed width; the height follows the wrapped texts and the rows listed, so nothing is ever
    // cut off. Rows shown or hidden before the window is on screen leave the list's size stale.
    m_list->layout()->invalidate();
    layout()->invalidate();
    setFixedSize(kWidth, layout()->totalHeightForWidth(kWidth));
}

void SetupView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model.refreshStatuses();
}

}
