#include "app/Settings.h"

#include "app/Failure.h"
#include "app/FileBytes.h"
#include "app/ProfileFile.h"
#include "document/NumberRules.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace {

const QString kFenetre = QStringLiteral("Fenetre");
const QString kCouleurs = QStringLiteral("Couleurs");
const QString kLigneHorizontale = QStringLiteral("LigneHorizontale");
const QString kLigneVerticale = QStringLiteral("LigneVerticale");
const QString kDernierFichier = QStringLiteral("DernierFichier");
const QString kCalibration = QStringLiteral("CalibrationImpression");
const QString kEpaisseur = QStringLiteral("Epaisseur");

const QString kColourKeys[ColourSlotCount] = {
    QStringLiteral("CouleurDeFond"),         QStringLiteral("CouleurHaut"),
    QStringLiteral("CouleurMilieu"),         QStringLiteral("CouleurBas"),
    QStringLiteral("CouleurLigneHorizontale"), QStringLiteral("CouleurLigneVerticale"),
};

struct Entry {
    QString section;
    QString key;
    QString value;
};

// The 17 entries in the order the file is written, section by section.
QList<Entry> entriesInFileOrder(const SettingsToSave& v) {
    QList<Entry> entries = {
        {kFenetre, QStringLiteral("Haut"), QString::number(v.top)},
        {kFenetre, QStringLiteral("Gauche"), QString::number(v.left)},
        {kFenetre, QStringLiteral("Hauteur"), QString::number(v.height)},
        {kFenetre, QStringLiteral("Largeur"), QString::number(v.width)},
    };
    for (int slot = 0; slot < ColourSlotCount; ++slot)
        entries.append({kCouleurs, kColourKeys[slot], QString::number(v.colours[slot])});
    entries.append({kLigneHorizontale, QStringLiteral("Affichage"),
                    v.separatorLinesShown ? QStringLiteral("1") : QStringLiteral("0")});
    entries.append({kLigneHorizontale, QStringLiteral("NbLignesAfficher"),
                    v.oneSeparatorLine ? QStringLiteral("1") : QStringLiteral("2")});
    entries.append({kLigneHorizontale, kEpaisseur, v.horizontalLineWidthText});
    entries.append({kLigneVerticale, kEpaisseur, v.verticalLineWidthText});
    entries.append({kDernierFichier, QStringLiteral("Nom"), v.lastFile});
    entries.append({kCalibration, QStringLiteral("DernièreCalibrationComplete"), v.lastFullCalibrationText});
    entries.append({kCalibration, QStringLiteral("CoefficientCalibrationEnCours"), v.calibrationCoefficientText});
    return entries;
}

void writeEntries(const QString& path, const QList<Entry>& entries) {
    for (const Entry& entry : entries) {
        if (!ProfileFile::writeString(path, entry.section, entry.key, entry.value))
            throw Failure::cannotWrite(path);
    }
}

// The defaults a new file receives, the colours in their hexadecimal form $00BBGGRR.
QList<Entry> defaultEntries() {
    return {
        {kFenetre, QStringLiteral("Haut"), QStringLiteral("1")},
        {kFenetre, QStringLiteral("Gauche"), QStringLiteral("1")},
        {kFenetre, QStringLiteral("Hauteur"), QStringLiteral("768")},
        {kFenetre, QStringLiteral("Largeur"), QStringLiteral("1024")},
        {kCouleurs, kColourKeys[Background], QStringLiteral("$00DFFFFF")},
        {kCouleurs, kColourKeys[TopRow], QStringLiteral("$00006C00")},
        {kCouleurs, kColourKeys[MiddleRow], QStringLiteral("$00404080")},
        {kCouleurs, kColourKeys[BottomRow], QStringLiteral("$00930000")},
        {kCouleurs, kColourKeys[HorizontalLine], QStringLiteral("$00DD0000")},
        {kCouleurs, kColourKeys[VerticalLine], QStringLiteral("$005BEE96")},
        {kLigneHorizontale, QStringLiteral("Affichage"), QStringLiteral("1")},
        {kLigneHorizontale, QStringLiteral("NbLignesAfficher"), QStringLiteral("1")},
        {kLigneHorizontale, kEpaisseur, QStringLiteral("8")},
        {kLigneVerticale, kEpaisseur, QStringLiteral("8")},
        {kDernierFichier, QStringLiteral("Nom"), QString()},
        {kCalibration, QStringLiteral("DernièreCalibrationComplete"), QStringLiteral("1")},
        {kCalibration, QStringLiteral("CoefficientCalibrationEnCours"), QStringLiteral("1")},
    };
}

// The lines of a file as a line-by-line text reader sees them: each ends at LF, a CR before it
// belongs to the line end; a last line without line end counts too.
QList<QByteArray> textLines(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    if (lines.isEmpty())
        lines.append(QByteArray());
    return lines;
}

// The layout of a new file: its first line, then every further line but the empty ones, with
// one empty line before each section line.
QByteArray laidOut(const QByteArray& bytes) {
    const QList<QByteArray> lines = textLines(bytes);
    QByteArray out = lines.first() + "\r\n";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        if (line.startsWith('[') && line.endsWith(']'))
            out += "\r\n";
        if (!line.isEmpty())
            out += line + "\r\n";
    }
    return out;
}

} // namespace

QString settingsFilePath(const QString& appDir) { return appDir + QStringLiteral("Korvane.ini"); }

void PrepareSettingsFile(const QString& appDir) {
    const QString path = settingsFilePath(appDir);
    if (QFileInfo::exists(path))
        return;
    writeEntries(path, defaultEntries());

    // The profile writer puts no empty line between sections; lay the new file out so that one
    // empty line comes before every section but the first. The file is laid out in memory and
    // replaced in one safe write, so that a failure leaves the complete, unlaid-out file in
    // place. A leftover "Old.ini" from an earlier layout is removed, as the layout always did.
    FileBytes::writeSafely(path, laidOut(FileBytes::read(path)));
    const QString old = appDir + QStringLiteral("Old.ini");
    const QFileInfo oldInfo(old);
    if (oldInfo.isDir())
        throw Failure::io(IoCode::AccessDenied);
    if (oldInfo.exists() || oldInfo.isSymLink()) {
        QFile file(old);
        errno = 0;
        if (!file.remove())
            throw Failure::io(errno != 0 ? FileBytes::ioCode(errno, old) : int(IoCode::AccessDenied));
    }
}

void LoadSettings(const QString& appDir, LoadedSettings& out) {
    const QString path = settingsFilePath(appDir);
    // A missing or unreadable file reads as a file without keys.
    QByteArray bytes;
    if (QFileInfo::exists(path)) {
        try {
            bytes = FileBytes::read(path);
        } catch (const Failure&) {
        }
    }
    const auto value = [&bytes](const QString& section, const QString& key) {
        return ProfileFile::readValue(bytes, section, key);
    };
    const auto integer = [&value](const QString& section, const QString& key) {
        return NumberRules::parseInteger(value(section, key));
    };

    out.top = integer(kFenetre, QStringLiteral("Haut"));
    out.left = integer(kFenetre, QStringLiteral("Gauche"));
    out.height = integer(kFenetre, QStringLiteral("Hauteur"));
    out.width = integer(kFenetre, QStringLiteral("Largeur"));
    for (int slot = 0; slot < ColourSlotCount; ++slot)
        out.colours[slot] = integer(kCouleurs, kColourKeys[slot]);
    out.oneSeparatorLine = value(kLigneHorizontale, QStringLiteral("NbLignesAfficher")) == QStringLiteral("1");

    const int32_t horizontal = integer(kLigneHorizontale, kEpaisseur);
    checkLineWidth(horizontal);
    out.horizontalLineWidth = horizontal;
    const int32_t vertical = integer(kLigneVerticale, kEpaisseur);
    checkLineWidth(vertical);
    out.verticalLineWidth = vertical;

    out.lastFile = value(kDernierFichier, QStringLiteral("Nom"));
    out.lastFullCalibrationText = value(kCalibration, QStringLiteral("DernièreCalibrationComplete"));
    QString coefficient = value(kCalibration, QStringLiteral("CoefficientCalibrationEnCours"));
    if (!coefficient.isEmpty())
        coefficient = NumberRules::NormaliseDecimal(coefficient);
    out.calibrationCoefficientText = coefficient;
    if (!coefficient.isEmpty())
        out.calibrationCoefficient = NumberRules::parseDecimal(coefficient);
}

QString readSeparatorLinesSetting(const QString& appDir) {
    return ProfileFile::readString(settingsFilePath(appDir), kLigneHorizontale, QStringLiteral("Affichage"));
}

void SaveSettings(const QString& appDir, const SettingsToSave& values) {
    writeEntries(settingsFilePath(appDir), entriesInFileOrder(values));
}
