#include "ui/BackgroundTask.h"

#include <QThreadPool>

namespace nearkit::ui {

void startInBackground(std::function<void()> job)
{
    // Process-lifetime. A few threads, so that a registration waiting on `claude` for its
    // 30 seconds never holds up a read of the usage log.
    static auto* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(4);
        return made;
    }();
    pool->start(std::move(job));
}

}
