#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <type_traits>

namespace nearkit::ui {

// Starts `job` on the tray app's background threads, which are there so the UI thread never
// waits on a file, a lock or a child process. Called from the UI thread only.
void startInBackground(std::function<void()> job);

// Runs `work` on a background thread, then `callback` with what it returned on the UI thread,
// unless `context` (an object of the UI thread) is gone by then. `work` must not touch objects
// of the UI thread: give it copies of what it needs.
template <typename Work, typename Callback>
void runThenCallback(QObject* context, Work work, Callback callback)
{
    using Result = std::invoke_result_t<Work&>;
    // Read on the UI thread only: the callback is posted to the application object, which
    // outlives every context, and looks at the pointer there.
    QPointer<QObject> guard(context);
    startInBackground([guard, work = std::move(work), callback = std::move(callback)]() mutable {
        auto result = std::make_shared<Result>(work());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, callback = std::move(callback), result]() mutable {
                if (guard)
                    callback(std::move(*result));
            },
            Qt::QueuedConnection);
    });
}

}
