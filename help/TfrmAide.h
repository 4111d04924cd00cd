#pragma once

#include <QWidget>
#include <functional>

class ProgramPrinter;
class QPushButton;
class QTextEdit;
class QWindow;

// The help window, shown without being modal. At every activation it reads the help document
// "Aide.rtf" of the program folder afresh, so the view starts again at its beginning; it prints
// the whole document on the program's printer, and Escape or F1 hide it.
class TfrmAide : public QWidget {
    Q_OBJECT
public:
    // `helpDocument` gives the help document's path when it is read or printed.
    TfrmAide(std::function<QString()> helpDocument, ProgramPrinter& printer, QWidget* parent = nullptr);

    // ---- Handlers ----
    void FormActivate();
    void btnImprimerClick();
    void btnFermerClick();
    void FormKeyDown(int key);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the activation went when this window lost it, updated while it is away.
    enum class Away {
        OtherWindow, // another window of the program (or not known): coming back reads again
        OwnBox,      // a box this window opened, such as an error report
        OutsideProgram,
    };
    Away awayTo(const QWindow* window) const;

    std::function<QString()> m_helpDocument;
    ProgramPrinter& m_printer;
    Away m_away = Away::OtherWindow;
    QTextEdit* RichEdit = nullptr;
    QPushButton* btnImprimer = nullptr;
    QPushButton* btnFermer = nullptr;
};
