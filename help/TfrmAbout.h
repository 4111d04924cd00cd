#pragma once

#include <QDialog>

struct ProgramState;

// The About box, shown modally.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    // Shows the product name and `state.AppVersion`, read at each showing.
    explicit TfrmAbout(const ProgramState& state, QWidget* parent = nullptr);

private:
    void showEvent(QShowEvent* event) override;
    const ProgramState& m_state;
    class QLabel* m_text;
};
