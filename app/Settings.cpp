#include "app/Settings.h"

#include "base/Failure.h"
#include "base/FileBytes.h"
#include "base/ProfileFile.h"
#include "document/NumberRules.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

// The keys of the file, in the order in which they are written.
enum Key {
    Haut,
    Gauche,
    Hauteur,
    Largeur,
    CouleurDeFond, // the six colours, in the order of StripColours
    CouleurHaut,
    CouleurMilieu,
    CouleurBas,
    CouleurLigneHorizontale,
    CouleurLigneVerticale,
    Affichage,
    NbLignesAfficher,
    EpaisseurHorizontale,
    EpaisseurVerticale,
    Nom,
    DerniereCalibrationComplete,
    CoefficientCalibrationEnCours,
    KeyCount
};

struct KeyInfo {
    QString section;
    QString key;
    QString defaultValue; // what a new file holds; the colours in their form $00BBGGRR
};

const KeyInfo kKeys[KeyCount] = {
    {u"Fenetre"_s, u"Haut"_s, u"1"_s},
    {u"Fenetre"_s, u"Gauche"_s, u"1"_s},
    {u"Fenetre"_s, u"Hauteur"_s, u"768"_s},
    {u"Fenetre"_s, u"Largeur"_s, u"1024"_s},
    {u"Couleurs"_s, u"CouleurDeFond"_s, u"$00DFFFFF"_s},
    {u"Couleurs"_s, u"CouleurHaut"_s, u"$00006C00"_s},
    {u"Couleurs"_s, u"CouleurMilieu"_s, u"$00404080"_s},
    {u"Couleurs"_s, u"CouleurBas"_s, u"$00930000"_s},
    {u"Couleurs"_s, u"CouleurLigneHorizontale"_s, u"$00DD0000"_s},
    {u"Couleurs"_s, u"CouleurLigneVerticale"_s, u"$005BEE96"_s},
    {u"LigneHorizontale"_s, u"Affichage"_s, u"1"_s},
    {u"LigneHorizontale"_s, u"NbLignesAfficher"_s, u"1"_s},
    {u"LigneHorizontale"_s, u"Epaisseur"_s, u"8"_s},
    {u"LigneVerticale"_s, u"Epaisseur"_s, u"8"_s},
    {u"DernierFichier"_s, u"Nom"_s, QString()},
    {u"CalibrationImpression"_s, u"DernièreCalibrationComplete"_s, u"1"_s},
    {u"CalibrationImpression"_s, u"CoefficientCalibrationEnCours"_s, u"1"_s},
};

// Writes the values of all keys, in file order, each with its own write of the file; stops at
// the first write that fails.
void writeKeys(const QString& path, const std::array<QString, KeyCount>& values) {
    for (int k = 0; k < KeyCount; ++k) {
        if (!ProfileFile::writeString(path, kKeys[k].section, kKeys[k].key, values[k]))
            throw Failure::cannotWrite(path);
    }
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

QString settingsFilePath(const QString& appDir) {
    return appDir + u"Korvane.ini"_s;
}

void PrepareSettingsFile(const QString& appDir) {
    const QString path = settingsFilePath(appDir);
    if (QFileInfo::exists(path))
        return;
    std::array<QString, KeyCount> defaults;
    for (int k = 0; k < KeyCount; ++k)
        defaults[k] = kKeys[k].defaultValue;
    writeKeys(path, defaults);

    // The profile writer puts no empty line between sections; lay the new file out so that one
    // empty line comes before every section but the first. The file is laid out in memory and
    // replaced in one safe write, so that a failure leaves the complete, unlaid-out file in
    // place. An "Old.ini" left over from an earlier layout goes, as the layout always removed it.
    FileBytes::writeSafely(path, laidOut(FileBytes::read(path)));
    const QString old = appDir + u"Old.ini"_s;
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
    QList<std::pair<QString, QString>> sectionKeys;
    for (const KeyInfo& info : kKeys)
        sectionKeys.append({info.section, info.key});
    const QStringList values = ProfileFile::readValues(bytes, sectionKeys);

    // The keys are converted one by one, in file order, and each value is set as soon as it is
    // known, so that a failing key leaves the keys before it set. Affichage is left to the main
    // window, which reads it at each activation.
    const auto integer = [&values](Key key) { return NumberRules::parseInteger(values.at(key)); };
    out.top = integer(Haut);
    out.left = integer(Gauche);
    out.height = integer(Hauteur);
    out.width = integer(Largeur);
    for (int slot = 0; slot < ColourSlotCount; ++slot)
        out.colours[slot] = integer(Key(CouleurDeFond + slot));
    out.oneSeparatorLine = values.at(NbLignesAfficher) == u"1"_s;

    const int32_t horizontal = integer(EpaisseurHorizontale);
    checkLineWidth(horizontal);
    out.horizontalLineWidth = horizontal;
    const int32_t vertical = integer(EpaisseurVerticale);
    checkLineWidth(vertical);
    out.verticalLineWidth = vertical;

    out.lastFile = values.at(Nom);
    out.lastFullCalibrationText = values.at(DerniereCalibrationComplete);
    QString coefficient = values.at(CoefficientCalibrationEnCours);
    if (!coefficient.isEmpty())
        coefficient = NumberRules::NormaliseDecimal(coefficient);
    out.calibrationCoefficientText = coefficient;
    if (!coefficient.isEmpty())
        out.calibrationCoefficient = NumberRules::parseDecimal(coefficient);
}

QString readSeparatorLinesSetting(const QString& appDir) {
    return ProfileFile::readString(settingsFilePath(appDir), kKeys[Affichage].section, kKeys[Affichage].key);
}

void SaveSettings(const QString& appDir, const SettingsToSave& v) {
    std::array<QString, KeyCount> values;
    values[Haut] = QString::number(v.top);
    values[Gauche] = QString::number(v.left);
    values[Hauteur] = QString::number(v.height);
    values[Largeur] = QString::number(v.width);
    for (int slot = 0; slot < ColourSlotCount; ++slot)
        values[CouleurDeFond + slot] = QString::number(v.colours[slot]);
    values[Affichage] = v.separatorLinesShown ? u"1"_s : u"0"_s;
    values[NbLignesAfficher] = v.oneSeparatorLine ? u"1"_s : u"2"_s;
    values[EpaisseurHorizontale] = v.horizontalLineWidthText;
    values[EpaisseurVerticale] = v.verticalLineWidthText;
    values[Nom] = v.lastFile;
    values[DerniereCalibrationComplete] = v.lastFullCalibrationText;
    values[CoefficientCalibrationEnCours] = v.calibrationCoefficientText;
    writeKeys(settingsFilePath(appDir), values);
}
