#pragma once

#include "setup/ClientSetup.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace nearkit::ui {

class AppModel;

// One AI app in the setup window: its name, status and usage on the left, and on the right
// the action that fits its status. Holds no state: `refresh` redraws it from the model.
class ClientRow : public QWidget {
    Q_OBJECT

public:
    ClientRow(AppModel& model, ClientSetup::Client client);

    ClientSetup::Client client() const { return m_client; }

    // `prominent`: this row's "Add" is the suggested next step. `locationWarning`: every
    // button is disabled until the app has been moved.
    void refresh(bool prominent, bool locationWarning);

private:
    AppModel& m_model;
    ClientSetup::Client m_client;
    QLabel* m_status;
    QLabel* m_usage;
    QProgressBar* m_busy;
    QPushButton* m_action;
    QLabel* m_check;
    QPushButton* m_copy = nullptr;
};

}
