#pragma once

#include "mcp/DefaultsThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <type_traits>

// Background work with a callback on the UI thread: the tray app's UI thread never waits on a
// file, a lock or a child process. Everything here is called from the UI thread.
namespace nearkit::ui {

// Starts `job` on the tray app's background threads.
void startInBackground(std::function<void()> job);

namespace detail {

// Hands `result` to `callback` on the UI thread, unless the object `guard` watches is gone by
// then. Any thread.
template<typename Result, typename Callback>
void deliverToUi(QPointer<QObject> guard, Callback callback, Result result)
{
    // The guard is read on the UI thread only: the delivery is posted to the application object,
    // which outlives every context, and looks at the pointer there.
    auto kept = std::make_shared<Result>(std::move(result));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, callback = std::move(callback), kept]() mutable {
            if (guard)
                callback(std::move(*kept));
        },
        Qt::QueuedConnection);
}

}

// Runs `work` on a background thread, then `callback` with what it returned on the UI thread,
// unless `context` (an object of the UI thread) is gone by then. `work` must not touch objects
// of the UI thread: give it copies of what it needs.
template<typename Work, typename Callback>
void runThenCallback(QObject* context, Work work, Callback callback)
{
    startInBackground([guard = QPointer<QObject>(context), work = std::move(work), callback = std::move(callback)]() mutable {
        detail::deliverToUi(guard, std::move(callback), work());
    });
}

// The same for work on the defaults store: `work` runs on the store's own thread with the store
// to itself (one job at a time, in the order posted).
template<typename Work, typename Callback>
void runThenCallback(mcp::DefaultsThread& store, QObject* context, Work work, Callback callback)
{
    store.post([guard = QPointer<QObject>(context), work = std::move(work), callback = std::move(callback)](
                   mcp::DefaultsStore& defaults) mutable { detail::deliverToUi(guard, std::move(callback), work(defaults)); });
}

}
