#pragma once

// Reaching the main window from tests: its controls by their object names, as accessibility
// tools and automation find them, and its shared variables through state().
#include "app/mainwindow/TfrmMain.h"
#include "gui/ClickTable.h"
#include "gui/Controls.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// A control of a window, found by its object name; a missing control ends the test program.
template <typename T> T* control(const QObject& window, const char* name) {
    T* found = window.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}
