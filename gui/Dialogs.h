#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

// Every modal interaction of the program goes through this interface: the program opens Qt's
// dialogs through QtDialogs, tests answer from a script through their own implementation.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // One-line input box. Returns the text typed, or the default text when cancelled.
    virtual QString inputBox(QWidget* parent, const QString& title, const QString& prompt,
                             const QString& defaultText) = 0;
    // The same box for a command that stops when it is cancelled: std::nullopt when cancelled.
    virtual std::optional<QString> inputBoxOrCancel(QWidget* parent, const QString& title,
                                                    const QString& prompt, const QString& defaultText) = 0;

    struct FileRequest {
        QString title;
        QString folder;       // initial folder
        QString proposedName; // file name shown in the name box ("" for none)
        QString filter;       // e.g. "Fichier tourelle (*.clc)"
    };
    // Open dialog: the folder and the file must exist. std::nullopt when cancelled.
    virtual std::optional<QString> openFileName(QWidget* parent, const FileRequest& request) = 0;
    // Save dialog: the folder must exist; an existing file is replaced without a question.
    virtual std::optional<QString> saveFileName(QWidget* parent, const FileRequest& request) = 0;
    // The same dialog with a check box under the file name, captioned `option` and ticked at
    // first when `ticked`: the file and whether the box was ticked, std::nullopt when cancelled.
    struct SavedWithOption {
        QString path;
        bool ticked = false;
    };
    virtual std::optional<SavedWithOption> saveFileNameWithOption(QWidget* parent, const FileRequest& request,
                                                                  const QString& option, bool ticked) = 0;

    // Colour dialog opening on `initial`, custom colours shown. std::nullopt when cancelled.
    virtual std::optional<QColor> chooseColour(QWidget* parent, const QColor& initial) = 0;
    // Font dialog opening on `initial` (name, size, bold, italic). std::nullopt when cancelled.
    virtual std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) = 0;

    // The central error report's box: error icon, one OK button.
    virtual void errorBox(QWidget* parent, const QString& title, const QString& text) = 0;
    // A plain message box with one OK button.
    virtual void messageBox(QWidget* parent, const QString& title, const QString& text) = 0;
    // A question with the buttons Yes and No (No is the default). True for Yes.
    virtual bool question(QWidget* parent, const QString& title, const QString& text) = 0;
    // A question with several answers, one button each, in this order; the first is the
    // default, the last is the refusal, also given when the box is closed. The index answered.
    virtual int choose(QWidget* parent, const QString& title, const QString& text,
                       const QStringList& answers) = 0;

    // Before a modified document is set aside (quit, new, open): "Enregistrer",
    // "Ne pas enregistrer" or "Annuler" (Escape, the window's close button).
    enum class SaveChangesAnswer { Save, Discard, Cancel };
    virtual SaveChangesAnswer askSaveChanges(QWidget* parent, const QString& title, const QString& text) = 0;

    // Printer set-up before a print at scale: printer, paper and orientation, changed in place
    // on `printer`. False when cancelled.
    virtual bool printerSetup(QWidget* parent, QPrinter& printer) = 0;
    // Print dialog before a text printout: printer, paper, orientation, copies, changed in
    // place on `printer`. False when cancelled.
    virtual bool printDialog(QWidget* parent, QPrinter& printer) = 0;
    // The print preview of `printer`'s pages as `paint` draws them onto the printer it is given
    // (the preview's own rendering of `printer`, with its page and orientation). True when the
    // user asked to print what is shown, false when the preview was closed.
    virtual bool printPreview(QWidget* parent, QPrinter& printer,
                              const std::function<void(QPrinter&)>& paint) = 0;
};

// The real dialogs.
class QtDialogs : public Dialogs {
public:
    QString inputBox(QWidget* parent, const QString& title, const QString& prompt,
                     const QString& defaultText) override;
    std::optional<QString> inputBoxOrCancel(QWidget* parent, const QString& title, const QString& prompt,
                                            const QString& defaultText) override;
    std::optional<QString> openFileName(QWidget* parent, const FileRequest& request) override;
    std::optional<QString> saveFileName(QWidget* parent, const FileRequest& request) override;
    std::optional<QColor> chooseColour(QWidget* parent, const QColor& initial) override;
    std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) override;
    void errorBox(QWidget* parent, const QString& title, const QString& text) override;
    void messageBox(QWidget* parent, const QString& title, const QString& text) override;
    bool question(QWidget* parent, const QString& title, const QString& text) override;
    SaveChangesAnswer askSaveChanges(QWidget* parent, const QString& title, const QString& text) override;
    int choose(QWidget* parent, const QString& title, const QString& text,
               const QStringList& answers) override;
    bool printerSetup(QWidget* parent, QPrinter& printer) override;
    bool printDialog(QWidget* parent, QPrinter& printer) override;
    std::optional<SavedWithOption> saveFileNameWithOption(QWidget* parent, const FileRequest& request,
                                                          const QString& option, bool ticked) override;
    bool printPreview(QWidget* parent, QPrinter& printer,
                      const std::function<void(QPrinter&)>& paint) override;
};

// The dialogs the program uses; QtDialogs unless a test installs its own.
Dialogs& dialogs();
void setDialogs(Dialogs* replacement); // nullptr restores QtDialogs
