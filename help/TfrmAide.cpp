#include "help/TfrmAide.h"

#include <QTextBrowser>
#include <QVBoxLayout>

TfrmAide::TfrmAide(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmAide"));
    setWindowTitle(QStringLiteral("Aide"));
    resize(700, 560);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("reAide"));
    layout->addWidget(text);
}
