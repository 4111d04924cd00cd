// The calibration window of a started main window, opened from the main window's menu as the
// user does, so that it reads and writes the program's own calibration values.
#pragma once

#include "MainWindowAccess.h"
#include "WindowFixture.h"
#include "print/TfrmCalibration.h"

#include <QTimer>
#include <functional>

struct CalibrationWindow {
    WindowFixture& f;
    TfrmCalibration* cal = nullptr;

    explicit CalibrationWindow(WindowFixture& fixture) : f(fixture) {
        // A child of the main window: it goes with it, before the settings are written.
        cal = new TfrmCalibration(f.state.Calibration, f.printer, f.window.get());
        f.window->setSecondaryWindows(nullptr, nullptr, cal);
    }
    template <typename T> T* c(const char* name) const { return control<T>(*cal, name); }

    // Runs `whileOpen` inside the window's modal loop and closes it with Annuler if it is still
    // open then. Returns whether `whileOpen` ran.
    bool open(const std::function<void()>& whileOpen) {
        bool ran = false;
        QTimer::singleShot(0, cal, [&] {
            ran = true;
            whileOpen();
            if (cal->isVisible())
                cal->reject();
        });
        f.window->mnuCalibrerImpressionClick();
        return ran;
    }
};
