#pragma once

#include <QWidget>

class ProgramPrinter;
class QPushButton;
class QTextEdit;
struct ProgramState;

// The help window, shown without being modal. At every activation it reads the help document
// "Aide.rtf" of the program folder afresh, so the view starts again at its beginning; it prints
// the whole document on the program's printer, and Escape or F1 hide it.
class TfrmAide : public QWidget {
    Q_OBJECT
public:
    TfrmAide(const ProgramState& state, ProgramPrinter& printer, QWidget* parent = nullptr);

    // ---- Handlers ----
    void FormActivate();
    void btnImprimerClick();
    void btnFermerClick();
    void FormKeyDown(int key);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const ProgramState& m_state;
    ProgramPrinter& m_printer;
    bool m_modalOpened = false;
    QTextEdit* RichEdit = nullptr;
    QPushButton* btnImprimer = nullptr;
    QPushButton* btnFermer = nullptr;
};
