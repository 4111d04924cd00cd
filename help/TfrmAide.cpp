#include "help/TfrmAide.h"

#include "base/Failure.h"
#include "print/ProgramPrinter.h"
#include "gui/ReactionGuard.h"
#include "gui/ScreenFit.h"
#include "print/TextDocumentPrinting.h"
#include "help/RtfReader.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

namespace {
const QColor kHelpBackground(0xFF, 0xFF, 0xF4); // $00F4FFFF
} // namespace

TfrmAide::TfrmAide(std::function<QString()> helpDocument, ProgramPrinter& printer, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_helpDocument(std::move(helpDocument)), m_printer(printer) {
    setObjectName(QStringLiteral("frmAide"));
    setWindowTitle(QStringLiteral("Aide"));
    // Opens at 934 x 664 when that fits the screen; the reader resizes and maximises it.
    ScreenFit::fit(this, QSize(934, 664), ScreenFit::Sizing::Free);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(18, 14, 18, 12);
    root->setSpacing(12);

    // The text view lies on a sunken panel of the same colour.
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, kHelpBackground);
    p.setColor(QPalette::Base, kHelpBackground);
    panel->setPalette(p);
    auto* inside = new QVBoxLayout(panel);
    inside->setContentsMargins(2, 2, 2, 2);
    RichEdit = new QTextEdit(panel);
    RichEdit->setObjectName(QStringLiteral("RichEdit"));
    RichEdit->setAccessibleName(QStringLiteral("Aide"));
    RichEdit->setReadOnly(true);
    RichEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    RichEdit->setFrameStyle(QFrame::NoFrame);
    RichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit->setLineWrapMode(QTextEdit::WidgetWidth);
    RichEdit->setPalette(p);
    RichEdit->installEventFilter(this);
    inside->addWidget(RichEdit);
    root->addWidget(panel, 1);

    auto* buttons = new QHBoxLayout;
    btnImprimer = new QPushButton(QStringLiteral("&Imprimer l'aide"), this);
    btnImprimer->setObjectName(QStringLiteral("btnImprimer"));
    btnFermer = new QPushButton(QStringLiteral("&Fermer"), this);
    btnFermer->setObjectName(QStringLiteral("btnFermer"));
    for (QPushButton* b : {btnImprimer, btnFermer}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumWidth(130);
        b->setAutoDefault(true);
        b->installEventFilter(this);
    }
    buttons->addWidget(btnImprimer);
    buttons->addStretch();
    buttons->addWidget(btnFermer);
    root->addLayout(buttons);

    // While this window is away, the activation moving on to another window of the program
    // makes the next coming back a fresh reading, whatever it left for first.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (window && window != windowHandle() && awayTo(window) == Away::OtherWindow)
            m_away = Away::OtherWindow;
    });
    connect(btnImprimer, &QPushButton::clicked, this,
            [this] { runGuarded(this, [this] { btnImprimerClick(); }); });
    connect(btnFermer, &QPushButton::clicked, this,
            [this] { runGuarded(this, [this] { btnFermerClick(); }); });

    // Centred on the screen.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmAide::Away TfrmAide::awayTo(const QWindow* window) const {
    if (!window)
        return Away::OutsideProgram;
    for (const QWindow* w = window->transientParent(); w; w = w->transientParent())
        if (w == windowHandle())
            return Away::OwnBox;
    return Away::OtherWindow;
}

bool TfrmAide::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    // The activation runs when the user comes to this window from another window of the
    // program. It does not run when a box this window opened (an error report, say) closes:
    // that would read the document again, and a document that can't be read would report
    // itself forever. Nor when the user comes back from another program straight to it.
    switch (e->type()) {
    case QEvent::WindowDeactivate: {
        // A deactivation with the focus still here says nothing of where it goes.
        const QWindow* next = QGuiApplication::focusWindow();
        m_away = next == windowHandle() ? Away::OtherWindow : awayTo(next);
        break;
    }
    case QEvent::WindowActivate: {
        // Reset before reading: a box the reading opens sets where the activation went.
        const bool fresh = m_away == Away::OtherWindow;
        m_away = Away::OtherWindow;
        if (fresh)
            runGuarded(this, [this] { FormActivate(); });
        break;
    }
    case QEvent::Show:
    case QEvent::Hide:
        // Shown again after being hidden: always a fresh reading.
        m_away = Away::OtherWindow;
        break;
    case QEvent::KeyPress:
        FormKeyDown(static_cast<QKeyEvent*>(e)->key());
        break;
    default:
        break;
    }
    return handled;
}

bool TfrmAide::eventFilter(QObject* watched, QEvent* e) {
    // The window sees every key before its controls.
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_F1) {
            FormKeyDown(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TfrmAide::FormActivate() {
    RichEdit->clear();
    readRtfFile(m_helpDocument(), *RichEdit->document());
    // The reading wrote through a cursor of its own: bring the view's cursor and both scroll
    // bars back to the beginning, so that going into the text later does not scroll away.
    RichEdit->moveCursor(QTextCursor::Start);
    RichEdit->verticalScrollBar()->setValue(0);
    RichEdit->horizontalScrollBar()->setValue(0);
    btnFermer->setFocus();
}

void TfrmAide::btnImprimerClick() {
    // The print dialog first, as for every other print; the job is titled with the document's
    // full path.
    printDocument(this, m_printer, *RichEdit->document(), m_helpDocument());
}

void TfrmAide::btnFermerClick() {
    hide();
}

void TfrmAide::FormKeyDown(int key) {
    if (key == Qt::Key_Escape || key == Qt::Key_F1)
        hide();
}
