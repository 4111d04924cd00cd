// The main window's turret-file reading and writing, and the commands New, Open, Save and Save As.
#include "app/Settings.h"
#include "app/mainwindow/TfrmMain.h"
#include "base/NumberRules.h"
#include "document/TurretFile.h"
#include "gui/ClickTable.h"
#include "gui/Dialogs.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString kTurretFilter = QStringLiteral("Fichier tourelle (*.clc)");

// A name accepted in the save dialog gets ".clc" unless it already ends with exactly ".clc".
QString withTurretExtension(const QString& name) {
    return name.endsWith(QLatin1String(".clc"), Qt::CaseSensitive) ? name : name + QLatin1String(".clc");
}

} // namespace

// ---- Reading and writing the document ----

void TfrmMain::ReadTurretFile(const QString& path) {
    // The whole file is parsed before the document takes anything from it, so a file that can't
    // be read leaves the document as it was.
    const TurretFileContent content = readTurretFileContent(path);
    StripDocument::checkDrawable(content);
    m_doc.load(content);
    // The fields took new texts: no picture until the next drawing.
    imaFull->clearPicture();
}

void TfrmMain::WriteTurretFile(const QString& path) {
    writeTurretFileContent(path, m_doc.content());
}

void TfrmMain::rewriteLegacyFile() {
    if (!m_doc.legacyFormatLoaded())
        return;
    WriteTurretFile(m_doc.currentFilePath());
    m_doc.setLegacyFormatLoaded(false);
}

// ---- Commands ----

void TfrmMain::mnuNouveauClick() {
    if (!setAsideDocument())
        return;
    // The three values are asked first: a cancelled box, or values the parameter rule refuses,
    // leave the document as it was.
    struct Ask {
        QString title;
        QString prompt;
    };
    const Ask asks[] = {
        {QStringLiteral("Diamètre"), QStringLiteral("Quel est le diamètre de la tourelle en mm : ")},
        {QStringLiteral("Largeur"), QStringLiteral("Quelle est la largeur de la bande en mm : ")},
        {QStringLiteral("Clic"), QStringLiteral("Quel est le nombre de clics pour un tour de tourelle : ")},
    };
    QString answers[3];
    for (int i = 0; i < 3; ++i) {
        const std::optional<QString> answer = dialogs().inputBoxOrCancel(this, asks[i].title, asks[i].prompt, QString());
        if (!answer)
            return;
        answers[i] = NumberRules::trimBlanks(*answer); // as the fields trim them
    }
    const QString& diameter = answers[0];
    const QString& width = answers[1];
    const QString& clicksText = answers[2];
    checkClicksPerTurn(NumberRules::parseInteger(clicksText));
    StripDocument::geometryFor(diameter, width, clicksText);

    showNoFileStatus();
    imaFull->clearPicture();
    // New puts Arial 22 in force; the name and size texts follow it, so that they never show a
    // font the strip is not drawn with.
    m_doc.resetForNew(diameter, width, clicksText);
    // The picture area takes the height the rule reached.
    imaFull->setImageHeight(m_doc.geometry().pictureHeight);
    setTicked(chkTrameManuelle, false);
    // A new document has nothing to save until it is changed, and nothing to undo.
    m_doc.startFresh();
}

void TfrmMain::mnuOuvrirClick() {
    if (!setAsideDocument())
        return;
    const std::optional<QString> chosen =
        dialogs().openFileName(this, {QStringLiteral("Indiquez le fichier tourelle à ouvrir..."),
                                      m_state.TurretFileDir, QString(), kTurretFilter});
    // A cancelled dialog changes nothing.
    if (!chosen)
        return;
    openTurretFile(QFileInfo(*chosen).absoluteFilePath());
}

void TfrmMain::openTurretFile(const QString& path) {
    // A file that can't be read, or whose strip could not be drawn, leaves the document, the
    // current file and the status as they were.
    const TurretFileContent content = readTurretFileContent(path);
    StripDocument::checkDrawable(content);

    imaFull->clearPicture();
    setCurrentFile(path, false);
    m_doc.load(content);
    ApplyStripParameters();
    RedrawStrip();
    // The document is the file's: nothing to save, nothing to undo.
    m_doc.startFresh();
    showFileStatus();
    rewriteLegacyFile();
    setTicked(chkTrameManuelle, false);
}

void TfrmMain::mnuSauvegarderClick() {
    QString target;
    if (m_doc.fileShown()) {
        target = m_doc.currentFilePath();
    } else {
        const std::optional<QString> chosen =
            dialogs().saveFileName(this, {QStringLiteral("Indiquez le fichier tourelle à créer..."),
                                          m_state.TurretFileDir, m_lastSaveName, kTurretFilter});
        if (!chosen)
            return;
        target = QFileInfo(withTurretExtension(*chosen)).absoluteFilePath();
        m_lastSaveName = QFileInfo(target).fileName();
    }
    // Build what is to be written first: a document that can't make a readable file is refused
    // before anything changes.
    const TurretFileContent content = m_doc.content();
    setCurrentFile(target);
    writeTurretFileContent(target, content);
    m_doc.markUnmodified();
    // The file is written; say so when the settings file could not keep its name for the next start.
    checkSettingsCanHold(target);
}

void TfrmMain::mnuSauvegarderSousClick() {
    const QString proposed = m_doc.fileShown() ? QFileInfo(m_doc.currentFilePath()).fileName() : QString();
    const std::optional<QString> chosen =
        dialogs().saveFileName(this, {QStringLiteral("Indiquez le fichier tourelle à créer..."),
                                      m_state.TurretFileDir, proposed, kTurretFilter});
    // A cancelled dialog writes nothing and changes nothing.
    if (!chosen)
        return;
    const QString target = QFileInfo(withTurretExtension(*chosen)).absoluteFilePath();
    m_lastSaveName = QFileInfo(target).fileName();
    const TurretFileContent content = m_doc.content();
    setCurrentFile(target, false);
    writeTurretFileContent(m_doc.currentFilePath(), content);
    m_doc.markUnmodified();
    showFileStatus();
    checkSettingsCanHold(target);
}
