#include "help/TfrmAide.h"

#include <QTextBrowser>
#include <QVBoxLayout>

TfrmAide::TfrmAide(const ProgramState& state, QWidget* parent) : QWidget(parent, Qt::Window), m_state(state) {
    setObjectName(QStringLiteral("frmAide"));
    setWindowTitle(QStringLiteral("Aide"));
    resize(700, 560);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("reAide"));
    layout->addWidget(text);
}
