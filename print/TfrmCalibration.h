#pragma once

#include <QDialog>

struct ProgramState;

// The print calibration window, shown modally.
class TfrmCalibration : public QDialog {
    Q_OBJECT
public:
    // Reads the strip geometry and changes the calibration values of `state`.
    explicit TfrmCalibration(ProgramState& state, QWidget* parent = nullptr);

private:
    ProgramState& m_state;
};
