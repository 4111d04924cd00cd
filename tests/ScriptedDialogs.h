#pragma once

// Dialogs answered from a script, recording what the program asked. Window tests install it
// with setDialogs() before building the window.
#include "gui/Dialogs.h"

#include <QPrinter>
#include <QQueue>
#include <QStringList>
#include <QVariant>

class ScriptedDialogs : public Dialogs {
public:
    struct Asked {
        QString kind; // "input", "open", "save", "colour", "font", "error", "message", "question",
                      // "saveChanges", "printerSetup", "print", "choice", "preview"
        QString title;
        QString prompt; // input prompt, error or message text
        QString folder;
        QString proposedName;
        QString filter;
        QVariant initial; // colour or font the dialog opened on; printer name for a print dialog;
                          // the answers offered by a choice
    };

    // An accepted print or printer set-up dialog: the printer chosen (empty: keep the one the
    // dialog opened on) and, for a PDF printer, the output file (empty: keep it).
    struct PrinterChoice {
        QString printerName;
        QString outputFile;
    };

    // Answers, taken in order by the dialogs of each kind. An input box with no answer left is
    // cancelled (gives its default text); a file, colour or font dialog with none is cancelled.
    // A null QString() in `inputs` cancels a box that can be cancelled (inputBoxOrCancel), as
    // does an empty queue; elsewhere it is typed as an empty text.
    QQueue<QString> inputs;
    QQueue<std::optional<QString>> files;
    QQueue<std::optional<QColor>> colours;
    QQueue<std::optional<QFont>> fonts;
    // Answers of the print and printer set-up dialogs, in order; none left cancels.
    QQueue<std::optional<PrinterChoice>> printers;
    // Answers of the yes/no questions, in order; none left answers No.
    QQueue<bool> answers;
    // Answers of "Enregistrer les modifications de ... ?", in order; none left answers
    // "Ne pas enregistrer", which is what every command did before it asked.
    QQueue<Dialogs::SaveChangesAnswer> saveChanges;
    // Answers (indexes) of the questions with several answers, in order; none left gives the
    // last answer, the refusal.
    QQueue<int> choices;
    // The ticks of the save dialogs' check boxes, in order; none left keeps the box as shown.
    QQueue<bool> ticks;
    // Answers of the print previews (true: print what is shown), in order; none left closes it.
    // The page a preview shows is painted onto its printer as it stands, so a PDF printer
    // writes it to its file: previewFile, when set, is the file each preview is painted to.
    QQueue<bool> previews;
    QString previewFile;
    QList<Asked> asked;

    QStringList errors() const {
        QStringList out;
        for (const Asked& a : asked)
            if (a.kind == QLatin1String("error"))
                out << a.prompt;
        return out;
    }
    QList<Asked> ofKind(const QString& kind) const {
        QList<Asked> out;
        for (const Asked& a : asked)
            if (a.kind == kind)
                out << a;
        return out;
    }

    QString inputBox(QWidget*, const QString& title, const QString& prompt,
                     const QString& defaultText) override {
        asked.append({QStringLiteral("input"), title, prompt, {}, {}, {}, {}});
        return inputs.isEmpty() ? defaultText : inputs.dequeue();
    }
    std::optional<QString> inputBoxOrCancel(QWidget*, const QString& title, const QString& prompt,
                                            const QString&) override {
        asked.append({QStringLiteral("input"), title, prompt, {}, {}, {}, {}});
        if (inputs.isEmpty())
            return std::nullopt;
        const QString answer = inputs.dequeue();
        return answer.isNull() ? std::nullopt : std::optional<QString>(answer);
    }
    std::optional<QString> openFileName(QWidget*, const FileRequest& r) override {
        asked.append({QStringLiteral("open"), r.title, {}, r.folder, r.proposedName, r.filter, {}});
        return files.isEmpty() ? std::nullopt : files.dequeue();
    }
    std::optional<QString> saveFileName(QWidget*, const FileRequest& r) override {
        asked.append({QStringLiteral("save"), r.title, {}, r.folder, r.proposedName, r.filter, {}});
        return files.isEmpty() ? std::nullopt : files.dequeue();
    }
    std::optional<QColor> chooseColour(QWidget*, const QColor& initial) override {
        asked.append({QStringLiteral("colour"), {}, {}, {}, {}, {}, initial});
        return colours.isEmpty() ? std::nullopt : colours.dequeue();
    }
    std::optional<QFont> chooseFont(QWidget*, const QFont& initial) override {
        asked.append({QStringLiteral("font"), {}, {}, {}, {}, {}, initial});
        return fonts.isEmpty() ? std::nullopt : fonts.dequeue();
    }
    void errorBox(QWidget*, const QString& title, const QString& text) override {
        asked.append({QStringLiteral("error"), title, text, {}, {}, {}, {}});
    }
    void messageBox(QWidget*, const QString& title, const QString& text) override {
        asked.append({QStringLiteral("message"), title, text, {}, {}, {}, {}});
    }
    bool question(QWidget*, const QString& title, const QString& text) override {
        asked.append({QStringLiteral("question"), title, text, {}, {}, {}, {}});
        return !answers.isEmpty() && answers.dequeue();
    }
    SaveChangesAnswer askSaveChanges(QWidget*, const QString& title, const QString& text) override {
        asked.append({QStringLiteral("saveChanges"), title, text, {}, {}, {}, {}});
        return saveChanges.isEmpty() ? SaveChangesAnswer::Discard : saveChanges.dequeue();
    }
    int choose(QWidget*, const QString& title, const QString& text, const QStringList& options) override {
        asked.append({QStringLiteral("choice"), title, text, {}, {}, {}, options});
        return choices.isEmpty() ? int(options.size()) - 1 : choices.dequeue();
    }
    bool printerSetup(QWidget*, QPrinter& printer) override {
        return choosePrinter(QStringLiteral("printerSetup"), printer);
    }
    bool printDialog(QWidget*, QPrinter& printer) override {
        return choosePrinter(QStringLiteral("print"), printer);
    }
    std::optional<SavedWithOption> saveFileNameWithOption(QWidget*, const FileRequest& r,
                                                          const QString& option, bool ticked) override {
        asked.append({QStringLiteral("save"), r.title, option, r.folder, r.proposedName, r.filter, ticked});
        if (files.isEmpty())
            return std::nullopt;
        const std::optional<QString> path = files.dequeue();
        if (!path)
            return std::nullopt;
        return SavedWithOption{*path, ticks.isEmpty() ? ticked : ticks.dequeue()};
    }
    bool printPreview(QWidget*, QPrinter& printer, const std::function<void(QPrinter&)>& paint) override {
        asked.append({QStringLiteral("preview"), {}, {}, {}, {}, {}, printer.printerName()});
        if (!previewFile.isEmpty()) {
            const QString kept = printer.outputFileName();
            const QPrinter::OutputFormat format = printer.outputFormat();
            printer.setOutputFileName(previewFile);
            paint(printer);
            printer.setOutputFormat(format);
            printer.setOutputFileName(kept);
        }
        return !previews.isEmpty() && previews.dequeue();
    }

private:
    bool choosePrinter(const QString& kind, QPrinter& printer) {
        asked.append({kind, {}, {}, {}, {}, {}, printer.printerName()});
        const std::optional<PrinterChoice> choice = printers.isEmpty() ? std::nullopt : printers.dequeue();
        if (!choice)
            return false;
        // As in the real dialog, picking a queue prints to it, not to a file.
        if (!choice->printerName.isEmpty()) {
            printer.setOutputFileName(QString());
            printer.setPrinterName(choice->printerName);
        }
        if (!choice->outputFile.isEmpty())
            printer.setOutputFileName(choice->outputFile);
        return true;
    }
};
