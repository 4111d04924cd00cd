#include "print/TfrmCalibration.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

TfrmCalibration::TfrmCalibration(ProgramState& state, QWidget* parent) : QDialog(parent), m_state(state) {
    setObjectName(QStringLiteral("frmCalibration"));
    setWindowTitle(QStringLiteral("Calibration de l'impression"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Calibration de l'impression"), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
