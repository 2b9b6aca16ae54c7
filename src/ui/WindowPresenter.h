#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

namespace nearkit::ui {

// One window per key, created the first time it is asked for and only brought back to the
// front afterwards. Closing a window hides it; the presenter keeps it, with its content and
// place, until the presenter ends. UI thread only.
class WindowPresenter {
public:
    using ContentFactory = std::function<std::unique_ptr<QWidget>()>;

    WindowPresenter() = default;
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // The title and the content are used only when the window is created. The window takes the
    // size its content asks for and cannot be resized; its title bar offers only a close button.
    QWidget& show(const QString& key, const QString& title, const ContentFactory& content);

    // The window under `key`, if it was ever shown.
    QWidget* window(const QString& key) const;

private:
    std::map<QString, std::unique_ptr<QWidget>> m_windows;
};

}
