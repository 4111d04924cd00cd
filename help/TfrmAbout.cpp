#include "help/TfrmAbout.h"


#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(const QString& version, QWidget* parent) : QDialog(parent), m_version(version) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("À propos"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(370, 287);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);

    // A raised inner, lowered outer bevel around the picture and the texts.
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    auto* outer = new QFrame(this);
    outer->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(1, 1, 1, 1);
    outerLayout->addWidget(panel);
    root->addWidget(outer, 1);

    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(12);
    auto* picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    picture->setFixedSize(150, 120);
    picture->setPixmap(QPixmap(QStringLiteral(":/korvane/about.png")));
    picture->setAccessibleName(QStringLiteral("Tourelle de hausse entourée de sa bande graduée"));
    auto* name = new QLabel(QStringLiteral("Korvane"), panel);
    name->setObjectName(QStringLiteral("ProductName"));
    QFont big = name->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    name->setFont(big);
    lblVersion = new QLabel(panel);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(lblVersion);
    texts->addStretch();
    grid->addWidget(picture, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    grid->addLayout(texts, 0, 1);
    auto* comments =
        new QLabel(QStringLiteral("Bande d'étalonnage de tourelle de hausse, imprimée à la taille "
                                  "exacte du barillet grâce à la calibration de l'imprimante.\n"
                                  "Relevez vos distances au tir, imprimez la bande, enroulez-la "
                                  "autour de la tourelle.\n"
                                  "Logiciel libre sous licence GNU GPL, version 3 ou ultérieure."),
                   panel);
    comments->setObjectName(QStringLiteral("Comments"));
    comments->setWordWrap(true);
    grid->addWidget(comments, 1, 0, 1, 2);
    grid->setRowStretch(1, 1);

    btnFermer = new QPushButton(QStringLiteral("&Fermer"), this);
    btnFermer->setObjectName(QStringLiteral("btnFermer"));
    btnFermer->setCursor(Qt::PointingHandCursor);
    btnFermer->setDefault(true);
    root->addWidget(btnFermer, 0, Qt::AlignHCenter);
    connect(btnFermer, &QPushButton::clicked, this, &TfrmAbout::btnFermerClick);
}

void TfrmAbout::showEvent(QShowEvent* event) {
    FormActivate();
    // Centred on the main window.
    if (parentWidget())
        move(parentWidget()->frameGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TfrmAbout::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        FormKeyDown(event->key());
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmAbout::FormActivate() {
    lblVersion->setText(QStringLiteral("Version ") + m_version);
}

void TfrmAbout::btnFermerClick() {
    accept();
}

void TfrmAbout::FormKeyDown(int key) {
    if (key == Qt::Key_Escape)
        reject();
}
