#pragma once

#include "document/DocumentTypes.h"
#include "print/CalibrationValues.h"

#include <QString>
#include <cstdint>

// The program's shared variables, created once by the program entry and handed by reference to
// every window that needs them. They live for the whole run.
//
// What the controls of the main window hold (the three parameter texts, the click table, the
// marking direction, the line options, the swatches) stays with those controls: the main window
// is their one owner, and the other windows receive what they need of it when they open.
struct ProgramState {
    // The executable's folder with a trailing separator; the settings file and the help document
    // are looked for there.
    QString AppDir;
    // Major and minor version joined by a full stop, "1.4".
    QString AppVersion;
    // The folder of the settings file "Korvane.ini" (AppDir, unless files can't be created there)
    // and the folder the turret-file dialogs open in, each with a trailing separator.
    QString SettingsDir;
    QString TurretFileDir;

    // Geometry derived from the strip parameters; only ApplyStripParameters writes the last three
    // (the turret file reader and New also set ClicksPerTurn).
    int32_t ClicksPerTurn = 0;
    double TurretCircumference = 0.0; // mm
    double StripAspect = 0.0;
    double PixelsPerClick = 0.0;

    // The colours in force: settings and colour commands.
    ::StripColours StripColours = kDefaultStripColours;

    // The label font. An empty name and a size of 0 mean that no font was chosen or loaded yet.
    QString LabelFontName;
    int32_t LabelFontSize = 0;
    bool LabelFontBold = false;
    bool LabelFontItalic = false;

    // Pen widths in pixels of the separator lines and of the "0 clic" line.
    int32_t HorizontalLineWidth = 0;
    int32_t VerticalLineWidth = 0;

    // The turret file in use (full path, empty for none), and whether the last read met the older
    // layout without the direction line.
    QString CurrentFilePath;
    bool LegacyFormatLoaded = false;

    // Printer calibration: device pixels per picture pixel, that value as shown and stored, and
    // the value found by the last complete calibration (shown only).
    CalibrationValues Calibration;
};
