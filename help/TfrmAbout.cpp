#include "help/TfrmAbout.h"

#include "app/ProgramState.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(const ProgramState& state, QWidget* parent) : QDialog(parent), m_state(state) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("A propos"));
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(this);
    m_text->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void TfrmAbout::showEvent(QShowEvent* event) {
    m_text->setText(QStringLiteral("<b>Korvane</b><br>Bande d'étalonnage de tourelle de hausse<br>version %1")
                        .arg(m_state.AppVersion));
    QDialog::showEvent(event);
}
