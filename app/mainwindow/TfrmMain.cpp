#include "app/mainwindow/TfrmMain.h"

#include "app/FileHandOver.h"
#include "app/Settings.h"
#include "base/Failure.h"
#include "base/NumberRules.h"
#include "document/TurretFile.h"
#include "gui/ClickTable.h"
#include "gui/Dialogs.h"
#include "gui/Reactions.h"
#include "help/TfrmAbout.h"
#include "help/TfrmAide.h"
#include "print/TfrmCalibration.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidgetItem>
#include <QTimer>
#include <QVBoxLayout>

namespace {

template <typename T> T* named(T* widget, const char* name, const QString& accessibleName = QString()) {
    widget->setObjectName(QLatin1String(name));
    if (!accessibleName.isEmpty())
        widget->setAccessibleName(accessibleName);
    return widget;
}

QString withoutMnemonic(QString caption) {
    return caption.remove(QLatin1Char('&'));
}

QPushButton* button(const char* name, const QString& caption) {
    auto* b = named(new QPushButton(caption), name, withoutMnemonic(caption));
    // Enter presses the button that has the focus, as on the buttons of a dialog.
    b->setAutoDefault(true);
    return b;
}

} // namespace

TfrmMain::TfrmMain(ProgramState& state, ProgramPrinter& printer, QWidget* parent)
    : QMainWindow(parent), m_state(state), m_printer(printer) {
    // Unless the program chose other folders, the settings file and the turret files live in
    // the program folder.
    if (m_state.SettingsDir.isEmpty())
        m_state.SettingsDir = m_state.AppDir;
    if (m_state.TurretFileDir.isEmpty())
        m_state.TurretFileDir = m_state.AppDir;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("< nom généré dynamiquement >"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(1024, 768);
    resize(1024, 768);
    // A compact face, as the window's many controls share 1024 pixels of width.
    QFont compact = font();
    compact.setPointSize(8);
    setFont(compact);
    move(1, 1);
    setAcceptDrops(true); // turret files dropped on the window open (dropEvent)
    buildLayout();
    buildMenu();
    m_doc.setView(this);
    m_doc.setColumnCount(74);
    connectReactions();
    guarded([this] { FormCreate(); });
}

TfrmMain::~TfrmMain() {
    guarded([this] { FormDestroy(); });
}

void TfrmMain::setSecondaryWindows(TfrmAbout* about, TfrmAide* aide, TfrmCalibration* calibration) {
    m_about = about;
    m_aide = aide;
    m_calibration = calibration;
}

void TfrmMain::guarded(const std::function<void()>& reaction) {
    runGuarded(this, reaction);
}

void TfrmMain::buildLayout() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlMain"));
    setCentralWidget(central);
    auto* root = new QVBoxLayout(central);
    root->setContentsMargins(8, 6, 8, 6);
    root->setSpacing(6);

    Label4 =
        named(new QLabel(QStringLiteral(
                  "Renseignez le tableau ci-dessous en faisant correspondre les distances aux nombres de "
                  "clics nécessaires que vous avez relevés sur le terrain.")),
              "Label4");
    QFont bold = Label4->font();
    bold.setBold(true);
    Label4->setFont(bold);
    Label4->setWordWrap(true);
    root->addWidget(Label4);

    SG = named(new ClickTable, "SG");
    // The table's pop-up menu, from the right mouse button or the keyboard's menu key.
    popMenu = new QMenu(SG);
    popMenu->setObjectName(QStringLiteral("popMenu"));
    mnuPop = popMenu->addAction(QStringLiteral("Imprimer les données du tableau..."));
    mnuPop->setObjectName(QStringLiteral("mnuPop"));
    SG->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popMenu->exec(SG->viewport()->mapToGlobal(pos)); });
    root->addWidget(SG);

    // ---- Parameters, colours and lines ----
    auto* row1 = new QHBoxLayout;
    row1->setSpacing(6);
    root->addLayout(row1);

    GroupBox1 =
        named(new QGroupBox(QStringLiteral("( Caractéristiques de la bande à imprimer ]")), "GroupBox1");
    {
        auto* g = new QGridLayout(GroupBox1);
        g->setVerticalSpacing(4);
        edtDiametre = named(new QLineEdit, "edtDiametre", QStringLiteral("Diamètre du barillet (mm) :"));
        edtLargeur = named(new QLineEdit, "edtLargeur", QStringLiteral("Largeur de la bande (mm) :"));
        edtNbClickTourelle = named(new QLineEdit, "edtNbClickTourelle",
                                   QStringLiteral("Nbre de clics par tour de tourelle :"));
        int r = 0;
        for (QLineEdit* e : {edtDiametre, edtLargeur, edtNbClickTourelle}) {
            auto* label = new QLabel(e->accessibleName());
            label->setBuddy(e);
            e->setFixedWidth(64);
            g->addWidget(label, r, 0);
            g->addWidget(e, r, 1);
            ++r;
        }
        g->setRowStretch(r, 1);
    }
    row1->addWidget(GroupBox1);

    GroupBox2 = named(new QGroupBox(QStringLiteral("[ Gestion des couleurs ]")), "GroupBox2");
    {
        auto* g = new QGridLayout(GroupBox2);
        g->setVerticalSpacing(4);
        shpCoulFond = named(new ColourSwatch, "shpCoulFond", QStringLiteral("Couleur du fond"));
        shpCoulHaut = named(new ColourSwatch, "shpCoulHaut", QStringLiteral("Couleur info haute"));
        shpCoulMilieu = named(new ColourSwatch, "shpCoulMilieu", QStringLiteral("Couleur info milieu"));
        shpCoulBas = named(new ColourSwatch, "shpCoulBas", QStringLiteral("Couleur info basse"));
        btnCoulFond = button("btnCoulFond", QStringLiteral("Couleur du fond..."));
        btnCoulHaut = button("btnCoulHaut", QStringLiteral("Couleur info haute..."));
        btnCoulMilieu = button("btnCoulMilieu", QStringLiteral("Couleur info milieu..."));
        btnCoulBas = button("btnCoulBas", QStringLiteral("Couleur info basse..."));
        const std::pair<ColourSwatch*, QPushButton*> pairs[] = {{shpCoulFond, btnCoulFond},
                                                                {shpCoulHaut, btnCoulHaut},
                                                                {shpCoulMilieu, btnCoulMilieu},
                                                                {shpCoulBas, btnCoulBas}};
        int c = 0;
        for (const auto& [swatch, btn] : pairs) {
            g->addWidget(swatch, 0, c, Qt::AlignHCenter);
            g->addWidget(btn, 1, c);
            ++c;
        }
        g->setRowStretch(2, 1);
    }
    row1->addWidget(GroupBox2);

    RadioGroup2 = named(new QGroupBox(QStringLiteral("[ Marquage des repères ]")), "RadioGroup2");
    {
        auto* g = new QVBoxLayout(RadioGroup2);
        rdoDeDroiteAGauche = named(new QRadioButton(QStringLiteral("Vers la gauche")), "rdoDeDroiteAGauche",
                                   QStringLiteral("Vers la gauche"));
        rdoDeGaucheADroite = named(new QRadioButton(QStringLiteral("Vers la droite")), "rdoDeGaucheADroite",
                                   QStringLiteral("Vers la droite"));
        g->addWidget(rdoDeDroiteAGauche);
        g->addWidget(rdoDeGaucheADroite);
        g->addStretch();
    }
    row1->addWidget(RadioGroup2);

    // ---- Separator lines, vertical line, font, update button ----
    auto* row2 = new QHBoxLayout;
    row2->setSpacing(6);
    root->addLayout(row2);

    GroupBox3 = named(new QGroupBox(QStringLiteral("[ Lignes de séparartion horizontale ]")), "GroupBox3");
    {
        auto* g = new QGridLayout(GroupBox3);
        g->setVerticalSpacing(4);
        chkAffichageLigne = named(new QCheckBox(QStringLiteral("Afficher lignes de séparation :")),
                                  "chkAffichageLigne", QStringLiteral("Afficher lignes de séparation :"));
        chkAffichageLigne->setChecked(true);
        rdo1_ligne = named(new QRadioButton(QStringLiteral("Afficher 1 ligne")), "rdo1_ligne",
                           QStringLiteral("Afficher 1 ligne"));
        rdo2_lignes = named(new QRadioButton(QStringLiteral("Afficher 2 lignes")), "rdo2_lignes",
                            QStringLiteral("Afficher 2 lignes"));
        btnCoulLigne = button("btnCoulLigne", QStringLiteral("Couleur lignes..."));
        shpCoulLigneHorizontale =
            named(new ColourSwatch, "shpCoulLigneHorizontale", QStringLiteral("Couleur lignes"));
        // Named for assistive technology after what it measures; its value is the width shown.
        sttEpaisseurLigneHorizontale = named(new StaticText, "sttEpaisseurLigneHorizontale",
                                             QStringLiteral("Epaisseur des lignes de séparation"));
        UpDownLigneHorizontale = named(new UpDown(kMinLineWidth, kMaxLineWidth), "UpDownLigneHorizontale",
                                       QStringLiteral("Epaisseur des lignes de séparation"));
        auto* epaisseur = new QLabel(QStringLiteral("Epaisseur :"));
        epaisseur->setBuddy(UpDownLigneHorizontale);
        auto* lines = new QVBoxLayout;
        lines->addWidget(rdo1_ligne);
        lines->addWidget(rdo2_lignes);
        auto* thickness = new QHBoxLayout;
        thickness->setSpacing(6);
        thickness->addWidget(epaisseur);
        thickness->addWidget(sttEpaisseurLigneHorizontale);
        thickness->addWidget(UpDownLigneHorizontale);
        thickness->addStretch();
        auto* colour = new QHBoxLayout;
        colour->setSpacing(8);
        colour->addWidget(btnCoulLigne);
        colour->addWidget(shpCoulLigneHorizontale);
        colour->addStretch();
        g->addWidget(chkAffichageLigne, 0, 0, 1, 2);
        g->addLayout(colour, 1, 0);
        g->addLayout(thickness, 2, 0);
        g->addLayout(lines, 1, 1, 2, 1);
        g->setRowStretch(3, 1);
    }
    row2->addWidget(GroupBox3);

    GroupBox5 = named(new QGroupBox(QStringLiteral("[ Ligne verticale \"0 clic\" ]")), "GroupBox5");
    {
        auto* g = new QGridLayout(GroupBox5);
        btnCoulleurLigneVerticale = button("btnCoulleurLigneVerticale", QStringLiteral("Couleur ligne..."));
        shpCoulLigneVertical =
            named(new ColourSwatch, "shpCoulLigneVertical", QStringLiteral("Couleur ligne"));
        sttEpaisseurLigneVerticale = named(new StaticText, "sttEpaisseurLigneVerticale",
                                           QStringLiteral("Epaisseur de la ligne \"0 clic\""));
        UpDownLigneVerticale0clic =
            named(new UpDown(kMinLineWidth, kMaxLineWidth), "UpDownLigneVerticale0clic",
                  QStringLiteral("Epaisseur de la ligne \"0 clic\""));
        auto* epaisseur = new QLabel(QStringLiteral("Epaisseur :"));
        epaisseur->setBuddy(UpDownLigneVerticale0clic);
        auto* colour = new QHBoxLayout;
        colour->setSpacing(8);
        colour->addWidget(btnCoulleurLigneVerticale);
        colour->addWidget(shpCoulLigneVertical);
        colour->addStretch();
        auto* thickness = new QHBoxLayout;
        thickness->setSpacing(6);
        thickness->addWidget(epaisseur);
        thickness->addWidget(sttEpaisseurLigneVerticale);
        thickness->addWidget(UpDownLigneVerticale0clic);
        thickness->addStretch();
        g->addLayout(colour, 0, 0);
        g->addLayout(thickness, 1, 0);
    }
    row2->addWidget(GroupBox5);

    GroupBox4 = named(new QGroupBox(QStringLiteral("[ Police de caractères ]")), "GroupBox4");
    {
        auto* g = new QGridLayout(GroupBox4);
        btnChoixPolice = button("btnChoixPolice", QStringLiteral("Choix de la police de caractères"));
        sttNomPolice = named(new StaticText, "sttNomPolice");
        sttTaillePolice = named(new StaticText, "sttTaillePolice");
        sttNomPolice->setMinimumWidth(120);
        auto* nom = new QLabel(QStringLiteral("Nom de la police"));
        auto* taille = new QLabel(QStringLiteral("Taille de la police"));
        nom->setBuddy(sttNomPolice);
        taille->setBuddy(sttTaillePolice);
        g->addWidget(btnChoixPolice, 0, 0, 1, 2);
        g->addWidget(nom, 1, 0);
        g->addWidget(sttNomPolice, 1, 1);
        g->addWidget(taille, 2, 0);
        g->addWidget(sttTaillePolice, 2, 1);
    }
    row2->addWidget(GroupBox4);

    btnMAJBandeEtalonnage = button("btnMAJBandeEtalonnage", QStringLiteral("&Mise à jour du graphique"));
    btnMAJBandeEtalonnage->setMinimumHeight(40);
    row2->addWidget(btnMAJBandeEtalonnage, 0, Qt::AlignVCenter);
    row2->addStretch();

    // ---- The strip ----
    imaFull = named(new StripImage, "imaFull", QStringLiteral("Bande étalonnée"));
    Bevel1 = named(new QScrollArea, "Bevel1", QStringLiteral("Bande étalonnée"));
    Bevel1->setAccessibleDescription(QStringLiteral("Pas de bande dessinée"));
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Bevel1->setWidget(imaFull);
    Bevel1->setWidgetResizable(false);
    Bevel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Bevel1->setBackgroundRole(QPalette::Window);
    Bevel1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Bevel1->setFixedWidth(kStripImageWidth + 2 * Bevel1->frameWidth() +
                          Bevel1->verticalScrollBar()->sizeHint().width());
    root->addWidget(Bevel1, 1);

    // ---- Status line ----
    auto* status = new QHBoxLayout;
    root->addLayout(status);
    Label6 = named(new QLabel(QStringLiteral("Fichier en cours d'utilisation :")), "Label6");
    sttFichier = named(new StaticText(QStringLiteral("sttFichier")), "sttFichier");
    sttFichier->setMinimumWidth(260);
    Label6->setBuddy(sttFichier);
    chkTrameManuelle = named(new QCheckBox(QStringLiteral("Trame de relevé manuel des distances")),
                             "chkTrameManuelle", QStringLiteral("Trame de relevé manuel des distances"));
    btnImprimer = button("btnImprimer", QStringLiteral("&Imprimer la bande étalonnée..."));
    status->addWidget(Label6);
    status->addWidget(sttFichier);
    status->addSpacing(20);
    status->addWidget(chkTrameManuelle);
    status->addStretch();
    status->addWidget(btnImprimer);

    sttPolice = named(new QLabel(central), "sttPolice");
    sttPolice->hide();
    sttPolice->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
}

void TfrmMain::buildMenu() {
    // Mnemonics: Alt+F opens "Fichier" and Alt+N "Info" (Alt+I and Alt+M are the window's two
    // buttons); each entry has its own letter inside its menu.
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mnuMain"));
    QMenu* fichier = bar->addMenu(QStringLiteral("&Fichier"));
    fichier->setObjectName(QStringLiteral("mnuFichier"));
    auto add = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (!shortcut.isEmpty())
            a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
        return a;
    };
    mnuCalibrerImpression =
        add(fichier, "mnuCalibrerImpression", QStringLiteral("&Calibrer impression..."), {});
    // The export needs a picture: it is enabled while the strip image holds one.
    mnuExporterPdf = add(fichier, "mnuExporterPdf", QStringLiteral("&Exporter la bande en PDF..."), {});
    mnuExporterPdf->setEnabled(false);
    connect(imaFull, &StripImage::pictureChanged, mnuExporterPdf, &QAction::setEnabled);
    fichier->addSeparator();
    mnuNouveau = add(fichier, "mnuNouveau", QStringLiteral("&Nouveau..."), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuOuvrir = add(fichier, "mnuOuvrir", QStringLiteral("&Ouvrir..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuSauvegarder =
        add(fichier, "mnuSauvegarder", QStringLiteral("&Sauvegarder"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuSauvegarderSous = add(fichier, "mnuSauvegarderSous", QStringLiteral("Sauvegarder so&us..."), {});
    fichier->addSeparator();
    mnuQuitter = add(fichier, "mnuQuitter", QStringLiteral("&Quitter le programme"),
                     QKeySequence(Qt::CTRL | Qt::Key_Q));
    QMenu* info = bar->addMenu(QStringLiteral("I&nfo"));
    info->setObjectName(QStringLiteral("mnuInfo"));
    mnuAide = add(info, "mnuAide", QStringLiteral("&Aide..."), QKeySequence(Qt::Key_F1));
    mnuAPropos = add(info, "mnuAPropos", QStringLiteral("A &propos..."), {});
}

void TfrmMain::connectReactions() {
    auto onTriggered = [this](QAction* action, void (TfrmMain::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    onTriggered(mnuCalibrerImpression, &TfrmMain::mnuCalibrerImpressionClick);
    onTriggered(mnuNouveau, &TfrmMain::mnuNouveauClick);
    onTriggered(mnuOuvrir, &TfrmMain::mnuOuvrirClick);
    onTriggered(mnuSauvegarder, &TfrmMain::mnuSauvegarderClick);
    onTriggered(mnuSauvegarderSous, &TfrmMain::mnuSauvegarderSousClick);
    onTriggered(mnuQuitter, &TfrmMain::mnuQuitterClick);
    onTriggered(mnuAide, &TfrmMain::mnuAideClick);
    onTriggered(mnuAPropos, &TfrmMain::mnuAProposClick);
    onTriggered(mnuPop, &TfrmMain::mnuPopClick);
    onTriggered(mnuExporterPdf, &TfrmMain::mnuExporterPdfClick);

    // Fields: every change made from outside, typed, pasted or set through the accessibility
    // interface. Changes made by the program go through setField, which blocks these signals and
    // runs the reaction itself, so each change runs its reaction exactly once.
    connect(edtDiametre, &QLineEdit::textChanged, this, [this] { guarded([this] { edtDiametreChange(); }); });
    connect(edtLargeur, &QLineEdit::textChanged, this, [this] { guarded([this] { edtLargeurChange(); }); });
    connect(edtNbClickTourelle, &QLineEdit::textChanged, this,
            [this] { guarded([this] { edtNbClickTourelleChange(); }); });

    // Radio buttons run their reaction when they become selected. Selections made by the program
    // go through selectRadio, which blocks these signals and calls the reaction itself.
    auto onSelected = [this](QRadioButton* b, void (TfrmMain::*handler)()) {
        connect(b, &QRadioButton::toggled, this, [this, handler](bool on) {
            if (on)
                guarded([this, handler] { (this->*handler)(); });
        });
    };
    onSelected(rdoDeDroiteAGauche, &TfrmMain::rdoDeDroiteAGaucheClick);
    onSelected(rdoDeGaucheADroite, &TfrmMain::rdoDeGaucheADroiteClick);
    onSelected(rdo1_ligne, &TfrmMain::rdo1_ligneClick);
    onSelected(rdo2_lignes, &TfrmMain::rdo2_lignesClick);

    // Check boxes: every change of state, by mouse, keyboard or an accessibility tool; the
    // program's own changes go through setTicked.
    connect(chkAffichageLigne, &QCheckBox::toggled, this,
            [this] { guarded([this] { chkAffichageLigneClick(); }); });
    connect(chkTrameManuelle, &QCheckBox::toggled, this,
            [this] { guarded([this] { chkTrameManuelleClick(); }); });

    auto onClicked = [this](QPushButton* b, void (TfrmMain::*handler)()) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    onClicked(btnCoulFond, &TfrmMain::btnCoulFondClick);
    onClicked(btnCoulHaut, &TfrmMain::btnCoulHautClick);
    onClicked(btnCoulMilieu, &TfrmMain::btnCoulMilieuClick);
    onClicked(btnCoulBas, &TfrmMain::btnCoulBasClick);
    onClicked(btnCoulLigne, &TfrmMain::btnCoulLigneClick);
    onClicked(btnCoulleurLigneVerticale, &TfrmMain::btnCoulleurLigneVerticaleClick);
    onClicked(btnChoixPolice, &TfrmMain::btnChoixPoliceClick);
    onClicked(btnMAJBandeEtalonnage, &TfrmMain::btnMAJBandeEtalonnageClick);
    onClicked(btnImprimer, &TfrmMain::btnImprimerClick);

    connect(UpDownLigneHorizontale, &UpDown::stepped, this,
            [this] { guarded([this] { UpDownLigneHorizontaleClick(); }); });
    connect(UpDownLigneVerticale0clic, &UpDown::stepped, this,
            [this] { guarded([this] { UpDownLigneVerticale0clicClick(); }); });

    connect(SG, &ClickTable::keyReleased, this, [this] { guarded([this] { SGKeyUp(); }); });
    // The strip area tells assistive technology what the strip drawn shows.
    connect(imaFull, &StripImage::pictureChanged, this, [this](bool hasPicture) {
        int distances = 0;
        for (int col = 1; col < m_doc.columnCount(); ++col) {
            for (int row = 1; row <= 3; ++row) {
                if (!m_doc.cell(col, row).trimmed().isEmpty())
                    ++distances;
            }
        }
        const QString description =
            hasPicture ? QStringLiteral("%1 clics par tour, diamètre %2 mm, %3 distance(s)")
                             .arg(m_doc.clicksPerTurn())
                             .arg(NumberRules::trimBlanks(m_doc.text(StripParameter::Diameter)))
                             .arg(distances)
                       : QStringLiteral("Pas de bande dessinée");
        Bevel1->setAccessibleDescription(description);
        imaFull->setAccessibleDescription(description);
    });
    // A cell changed from outside (typed, pasted, set through the accessibility interface): the
    // document takes it. The document's own changes reach the table with its signals blocked.
    connect(SG, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        m_doc.setCellShown(item->column() + 1, item->row(), item->text());
    });
}

// ---- Setting controls from code ----

void TfrmMain::setField(QLineEdit* field, const QString& text) {
    if (field->text() == text)
        return;
    {
        const QSignalBlocker block(field);
        field->setText(text);
    }
    fieldChanged(field);
}

void TfrmMain::selectRadio(QRadioButton* button) {
    if (button->isChecked())
        return;
    {
        // Blocking both buttons of the group keeps the one being unselected quiet as well.
        const QSignalBlocker b1(rdoDeDroiteAGauche), b2(rdoDeGaucheADroite), b3(rdo1_ligne), b4(rdo2_lignes);
        button->setChecked(true);
    }
    reactionFor(button);
}

void TfrmMain::setTicked(QCheckBox* box, bool ticked) {
    if (box->isChecked() == ticked)
        return;
    {
        const QSignalBlocker block(box);
        box->setChecked(ticked);
    }
    reactionFor(box);
}

void TfrmMain::reactionFor(QObject* control) {
    if (control == rdoDeDroiteAGauche)
        rdoDeDroiteAGaucheClick();
    else if (control == rdoDeGaucheADroite)
        rdoDeGaucheADroiteClick();
    else if (control == rdo1_ligne)
        rdo1_ligneClick();
    else if (control == rdo2_lignes)
        rdo2_lignesClick();
    else if (control == chkAffichageLigne)
        chkAffichageLigneClick();
    else if (control == chkTrameManuelle)
        chkTrameManuelleClick();
}

QString TfrmMain::statusNoFile() const {
    return QStringLiteral("< pas de fichier >");
}

// ---- The one writer of each value that shows in several places ----

void TfrmMain::setLabelFont(const QString& name, int32_t size, bool bold, bool italic) {
    m_state.LabelFontName = name;
    m_state.LabelFontSize = size;
    m_state.LabelFontBold = bold;
    m_state.LabelFontItalic = italic;
    sttNomPolice->setText(name);
    sttTaillePolice->setText(QString::number(size));
    QFont holder = sttPolice->font();
    holder.setFamily(name);
    if (size > 0)
        holder.setPointSize(size);
    holder.setBold(bold);
    holder.setItalic(italic);
    holder.setUnderline(false);
    holder.setStrikeOut(false);
    sttPolice->setFont(holder);
}

void TfrmMain::setPrintEnabled(bool enabled) {
    btnImprimer->setEnabled(enabled);
}

void TfrmMain::setCurrentFile(const QString& path, bool showStatus) {
    m_doc.setCurrentFilePath(path);
    if (showStatus)
        showFileStatus();
}

void TfrmMain::showFileStatus() {
    const QString& path = m_doc.currentFilePath();
    m_doc.setFileShown(!path.isEmpty());
    sttFichier->setText(path.isEmpty() ? statusNoFile() : QFileInfo(path).fileName());
}

void TfrmMain::showNoFileStatus() {
    m_doc.setFileShown(false);
    sttFichier->setText(statusNoFile());
}

// ---- Lifecycle ----

QString TfrmMain::ReadVersionInfo() const {
#if defined(KORVANE_VERSION_MAJOR) && defined(KORVANE_VERSION_MINOR)
    return QStringLiteral("%1.%2").arg(KORVANE_VERSION_MAJOR).arg(KORVANE_VERSION_MINOR);
#else
    throw Failure(QStringLiteral("Les informations de version de sont pas incluses"));
#endif
}

void TfrmMain::FormCreate() {
    // AppDir was set by the program entry: the executable's folder for the program, a temporary
    // folder for tests.
    m_state.AppVersion = ReadVersionInfo();
    setWindowTitle(
        QStringLiteral("Programme dédié à la réalisation de bande d'étalonnage de tourelle de hausse  -  "
                       "version ") +
        m_state.AppVersion);
    PrepareSettingsFile(m_state.SettingsDir);

    LoadedSettings loaded;
    std::optional<Failure> failure;
    try {
        LoadSettings(m_state.SettingsDir, loaded);
    } catch (const Failure& f) {
        failure = f;
    }
    // Each key read takes effect in file order; the keys after a failing one stay as they were.
    if (loaded.top)
        move(pos().x(), *loaded.top);
    if (loaded.left)
        move(*loaded.left, pos().y());
    if (loaded.height)
        resize(width(), std::max(*loaded.height, minimumHeight()));
    if (loaded.width)
        resize(std::max(*loaded.width, minimumWidth()), height());
    for (int i = 0; i < ColourSlotCount; ++i) {
        if (loaded.colours[i])
            m_state.StripColours[i] = *loaded.colours[i];
    }
    if (loaded.oneSeparatorLine)
        selectRadio(*loaded.oneSeparatorLine ? rdo1_ligne : rdo2_lignes);
    if (loaded.horizontalLineWidth)
        m_state.HorizontalLineWidth = *loaded.horizontalLineWidth;
    if (loaded.verticalLineWidth)
        m_state.VerticalLineWidth = *loaded.verticalLineWidth;
    if (loaded.lastFile)
        setCurrentFile(*loaded.lastFile, false); // shown by the activation
    m_state.Calibration.set({loaded.calibrationCoefficient, loaded.calibrationCoefficientText,
                             loaded.lastFullCalibrationText});
    // The widths read show from now on, whatever the activation does later.
    if (loaded.horizontalLineWidth)
        showLineWidth(sttEpaisseurLigneHorizontale, UpDownLigneHorizontale, m_state.HorizontalLineWidth);
    if (loaded.verticalLineWidth)
        showLineWidth(sttEpaisseurLigneVerticale, UpDownLigneVerticale0clic, m_state.VerticalLineWidth);
    // What the settings hold now: at exit, a key that could not be read and has not been changed
    // since keeps the bytes stored for it.
    m_settingsLoaded = loaded;
    m_settingsAtStart = settingsNow();
    if (failure)
        throw *failure;

    setPrintEnabled(false);
}

bool TfrmMain::event(QEvent* e) {
    const bool result = QMainWindow::event(e);
    // The activation sequence runs once, when the window first becomes active after start. Coming
    // back from the help window must not reload the file over the user's unsaved work. It runs
    // after the activation event has been handled, so that its input boxes open over a window that
    // is already shown.
    if (e->type() == QEvent::WindowActivate && !m_activated) {
        m_activated = true;
        QMetaObject::invokeMethod(
            this, [this] { guarded([this] { FormActivate(); }); }, Qt::QueuedConnection);
    }
    return result;
}

void TfrmMain::FormActivate() {
    m_activated = true;
    selectRadio(rdoDeDroiteAGauche);
    m_doc.setLegacyFormatLoaded(false);

    bool fileLoaded = false;
    if (!m_doc.currentFilePath().isEmpty()) {
        m_doc.emptyDistanceRows();
        try {
            ReadTurretFile(m_doc.currentFilePath());
            fileLoaded = true;
        } catch (const Failure& failure) {
            // The last file can't be read: say so and start as without a last file. The path stays
            // stored, so that a later start tries it again.
            showErrorReport(this, failure.message());
        }
        if (fileLoaded) {
            RedrawStrip();
            setPrintEnabled(true);
        }
    }

    if (m_doc.text(StripParameter::Diameter).isEmpty() || m_doc.text(StripParameter::Width).isEmpty() ||
        m_doc.text(StripParameter::Clicks).isEmpty()) {
        struct Ask {
            StripParameter parameter;
            QString title;
            QString prompt;
        };
        const Ask asks[] = {
            {StripParameter::Diameter, QStringLiteral("Diamètre"),
             QStringLiteral("Quel est le diamètre de la tourelle en mm (valeur entière ou décimale) : ")},
            {StripParameter::Width, QStringLiteral("Largeur"),
             QStringLiteral("Quelle est la largeur de la bande en mm (valeur entière) : ")},
            {StripParameter::Clicks, QStringLiteral("Clic"),
             QStringLiteral("Quel est le nombre de clics pour un tour de tourelle (valeur entière) : ")},
        };
        for (const Ask& ask : asks)
            setField(fieldOf(ask.parameter), dialogs().inputBox(this, ask.title, ask.prompt, QString()));
        for (const Ask& ask : asks)
            setField(fieldOf(ask.parameter), NumberRules::trimBlanks(m_doc.text(ask.parameter)));
    }

    SG->setCell(0, 0, QStringLiteral("Clic"));
    for (int r = 1; r <= 3; ++r)
        SG->setCell(0, r, QStringLiteral("Distance"));
    const int32_t clicks = NumberRules::parseInteger(m_doc.text(StripParameter::Clicks));
    checkClicksPerTurn(clicks);
    m_doc.setColumnCount(clicks + 1);
    ApplyStripParameters();

    if (fileLoaded) {
        showFileStatus();
        if (m_doc.legacyFormatLoaded()) {
            WriteTurretFile(m_doc.currentFilePath());
            m_doc.setLegacyFormatLoaded(false);
        }
    } else {
        showNoFileStatus();
    }
    if (!m_doc.fileShown())
        setPrintEnabled(false);
    btnMAJBandeEtalonnage->setFocus();

    setTicked(chkAffichageLigne, readSeparatorLinesSetting(m_state.SettingsDir) == QLatin1String("1"));
    // The widths, when the settings gave them (a width that could not be read shows nothing
    // rather than a made-up value).
    if (!sttEpaisseurLigneHorizontale->text().isEmpty())
        showLineWidth(sttEpaisseurLigneHorizontale, UpDownLigneHorizontale, m_state.HorizontalLineWidth);
    if (!sttEpaisseurLigneVerticale->text().isEmpty())
        showLineWidth(sttEpaisseurLigneVerticale, UpDownLigneVerticale0clic, m_state.VerticalLineWidth);
    m_doc.setSwatch(VerticalLine, m_state.StripColours[VerticalLine]);
}

SettingsToSave TfrmMain::settingsNow() const {
    SettingsToSave s;
    const QRect bounds = normalGeometry().isValid() ? normalGeometry() : geometry();
    s.top = pos().y();
    s.left = pos().x();
    s.height = bounds.height();
    s.width = bounds.width();
    for (int i = 0; i < ColourSlotCount; ++i)
        s.colours[i] = m_state.StripColours[i];
    s.separatorLinesShown = chkAffichageLigne->isChecked();
    s.oneSeparatorLine = rdo1_ligne->isChecked();
    s.horizontalLineWidthText = sttEpaisseurLigneHorizontale->text();
    s.verticalLineWidthText = sttEpaisseurLigneVerticale->text();
    s.lastFile = m_doc.currentFilePath();
    s.lastFullCalibrationText = m_state.Calibration.lastFullText();
    s.calibrationCoefficientText = m_state.Calibration.coefficientText();
    return s;
}

void TfrmMain::FormDestroy() {
    SaveSettings(m_state.SettingsDir, settingsToWriteAtExit(m_settingsLoaded, m_settingsAtStart, settingsNow()));
}

void TfrmMain::showLineWidth(StaticText* text, UpDown* upDown, int32_t width) {
    text->setText(QString::number(width));
    upDown->setPosition(width); // the spinner keeps within its range
}

void TfrmMain::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    // The window can't be maximised: a window manager that offers it anyway (a double click on
    // the title bar) gets the normal window back, so the bounds stay those the user set.
    if (e->type() == QEvent::WindowStateChange &&
        (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        QMetaObject::invokeMethod(
            this, [this] { setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen)); },
            Qt::QueuedConnection);
    }
}

void TfrmMain::closeEvent(QCloseEvent* e) {
    // Closing the main window ends the program without a question, like the quit command.
    e->accept();
    QApplication::quit();
}

void TfrmMain::mnuQuitterClick() {
    close();
}

void TfrmMain::mnuCalibrerImpressionClick() {
    // The strip geometry and the picture's height are brought up to date first; the strip is
    // drawn even over a survey frame, whose box stays as it is.
    RedrawStrip();
    if (m_calibration)
        m_calibration->showFor(markingDirection(), m_doc.geometry());
}

void TfrmMain::mnuAideClick() {
    if (m_aide) {
        m_aide->show();
        m_aide->raise();
        m_aide->activateWindow();
    }
}

void TfrmMain::mnuAProposClick() {
    if (m_about)
        m_about->exec();
}

// ---- Files from outside the window: a later start of the program, a drop ----

void TfrmMain::openFromOutside(const QString& path) {
    const QString file = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    if (!m_activated) {
        // Before the first activation (a file named on the command line): the activation opens
        // it in place of the last file.
        if (!file.isEmpty())
            setCurrentFile(file, false);
        return;
    }
    showNormal();
    raise();
    activateWindow();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // A dialog or an input box is waiting for an answer: it comes to the front, and the file
        // opens once it is closed.
        modal->raise();
        modal->activateWindow();
        if (!file.isEmpty())
            QTimer::singleShot(250, this, [this, file] { openFromOutside(file); });
        return;
    }
    if (file.isEmpty())
        return;
    // The steps of "Ouvrir..." once its dialog has given the file, with the same messages: a
    // file that can't be read leaves the document as it was.
    guarded([this, file] { openTurretFile(file); });
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* e) {
    if (!droppedTurretFile(e->mimeData()).isEmpty())
        e->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* e) {
    const QString file = droppedTurretFile(e->mimeData());
    if (file.isEmpty())
        return;
    e->acceptProposedAction();
    // Opened once the drop is over, so that the program the file came from is not kept waiting.
    QMetaObject::invokeMethod(this, [this, file] { openFromOutside(file); }, Qt::QueuedConnection);
}
