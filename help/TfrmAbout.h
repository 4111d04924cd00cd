#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About box, shown modally: the program's picture, its name, "Version " and the version
// (the program's own text, read at each showing), and a few words on what the program does.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(const QString& version, QWidget* parent = nullptr);

    // ---- Handlers ----
    void FormActivate();
    void btnFermerClick();
    void FormKeyDown(int key);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const QString& m_version;
    QLabel* lblVersion = nullptr;
    QPushButton* btnFermer = nullptr;
};
