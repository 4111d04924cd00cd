#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
struct ProgramState;

// The About box, shown modally: the program's picture, its name, "Version " and the version,
// read at each showing, and a few words on what the program does.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(const ProgramState& state, QWidget* parent = nullptr);

    // ---- Handlers ----
    void FormActivate();
    void btnFermerClick();
    void FormKeyDown(int key);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const ProgramState& m_state;
    QLabel* lblVersion = nullptr;
    QPushButton* btnFermer = nullptr;
};
