#pragma once

#include <QDialog>

// The print calibration window, shown modally.
class TfrmCalibration : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCalibration(QWidget* parent = nullptr);
};
