#include "ui/WindowPresenter.h"

#include "ui/Icons.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace nearkit::ui {

namespace {

void bringToFront(QWidget& window)
{
    window.show();
    window.raise();
    window.activateWindow();
}

}

QWidget& WindowPresenter::show(const QString& key, const QString& title, const ContentFactory& content)
{
    if (auto* existing = window(key)) {
        bringToFront(*existing);
        return *existing;
    }

    auto window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(title);
    window->setWindowIcon(applicationIcon());
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The window follows the content's own size, so it can never be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content().release());
    window->adjustSize();

    if (auto* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }

    auto& shown = *window;
    m_windows.emplace(key, std::move(window));
    bringToFront(shown);
    return shown;
}

QWidget* WindowPresenter::window(const QString& key) const
{
    auto found = m_windows.find(key);
    return found == m_windows.end() ? nullptr : found->second.get();
}

}
