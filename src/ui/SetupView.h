#pragma once

#include <QWidget>

#include <vector>

class QLabel;

namespace nearkit::ui {

class AppModel;
class ClientRow;

// The content of the setup window: what Nearkit does, the three AI apps with their actions,
// the result of the last action, a first question to try, and what leaves the computer.
// Exactly 520 pixels wide, as tall as its content; redrawn from the model at every change.
class SetupView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 520;

    explicit SetupView(AppModel& model);

    // Redraws everything from the model, the usage log and the executable's location.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppModel& m_model;
    QWidget* m_warning;
    QWidget* m_list;
    std::vector<ClientRow*> m_rows;
    std::vector<QWidget*> m_dividers;   // above each row; the first one shown is hidden
    QLabel* m_message;
};

}
