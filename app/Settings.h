#pragma once

#include "document/DocumentTypes.h"

#include <QString>
#include <array>
#include <optional>

// The settings file "Korvane.ini" beside the executable: window bounds, strip colours, line
// settings, last turret file and printer calibration.

QString settingsFilePath(const QString& appDir); // appDir + "Korvane.ini"

// Creates the settings file with its defaults when it is missing, laid out with one empty line
// before every section but the first.
void PrepareSettingsFile(const QString& appDir);

// What LoadSettings read. Keys are read in file order and each one is set as soon as it has
// been read; when a key fails, the keys after it stay unset (std::nullopt).
struct LoadedSettings {
    std::optional<int32_t> top, left, height, width;
    std::array<std::optional<ColourValue>, ColourSlotCount> colours;
    std::optional<bool> oneSeparatorLine; // "1" selects one line, anything else two
    std::optional<int32_t> horizontalLineWidth, verticalLineWidth;
    std::optional<QString> lastFile;
    std::optional<QString> lastFullCalibrationText;
    std::optional<QString> calibrationCoefficientText; // normalised when not empty
    std::optional<double> calibrationCoefficient;      // set only when the text is not empty
};

// Reads every key but Affichage into `out`, in file order. Throws Failure at the first key that
// fails, leaving the keys read before it in `out`.
void LoadSettings(const QString& appDir, LoadedSettings& out);

// Value of key Affichage of section LigneHorizontale ("" when missing).
QString readSeparatorLinesSetting(const QString& appDir);

// What SaveSettings writes.
struct SettingsToSave {
    int32_t top = 1, left = 1, height = 768, width = 1024;
    StripColours colours = kDefaultStripColours;
    bool separatorLinesShown = true;
    bool oneSeparatorLine = true;
    QString horizontalLineWidthText; // the texts the thickness displays show
    QString verticalLineWidthText;
    QString lastFile;
    QString lastFullCalibrationText;
    QString calibrationCoefficientText;
};

// Writes the 17 keys in file order, each with its own write; the rest of the file is kept.
// A file deleted meanwhile is created again. Throws "Impossible d'écrire dans %s" at the first
// key that cannot be written.
void SaveSettings(const QString& appDir, const SettingsToSave& values);
