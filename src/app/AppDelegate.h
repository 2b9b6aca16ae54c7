#pragma once

#include "mcp/DefaultsThread.h"
#include "search/BackgroundIndexer.h"
#include "ui/AppModel.h"
#include "ui/DirectUpdater.h"
#include "ui/InstanceChannel.h"
#include "ui/StatusMenuController.h"

#include <memory>

namespace nearkit::app {

// The tray app's process-lifetime objects, made once the application object exists.
class AppDelegate {
public:
    // Creates the model, then the status menu, then starts the model. Without a system tray
    // the setup window is the app's only presence: it opens at every start, and closing it ends
    // the app.
    void applicationDidFinishLaunching();

    // A later start of the app (without --mcp) reached this one.
    void applicationShouldHandleReopen();

private:
    // Keeps the file index of the home folder fresh for whole-home searches, at low priority.
    void startBackgroundIndexing();

    mcp::DefaultsThread m_defaults { mcp::DefaultsStore::standardPath() };
    ui::DirectUpdater m_updater;
    ui::InstanceChannel m_channel;
    std::unique_ptr<ui::AppModel> m_model;
    std::unique_ptr<ui::StatusMenuController> m_menu;
    search::BackgroundIndexer m_indexer;
};

// The tray app inside its module; see runMenuBarApp.
int runMenuBarModule(int& argc, char** argv);

}
