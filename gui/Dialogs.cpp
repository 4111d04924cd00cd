#include "gui/Dialogs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <climits>
#include <unistd.h>

namespace {
Dialogs* g_dialogs = nullptr;
} // namespace

Dialogs& dialogs() {
    static QtDialogs real;
    return g_dialogs ? *g_dialogs : real;
}

void setDialogs(Dialogs* replacement) {
    g_dialogs = replacement;
}

QString QtDialogs::inputBox(QWidget* parent, const QString& title, const QString& prompt,
                            const QString& defaultText) {
    return inputBoxOrCancel(parent, title, prompt, defaultText).value_or(defaultText);
}

std::optional<QString> QtDialogs::inputBoxOrCancel(QWidget* parent, const QString& title,
                                                   const QString& prompt, const QString& defaultText) {
    QInputDialog box(parent);
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextValue(defaultText);
    box.setInputMode(QInputDialog::TextInput);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

namespace {

// The longest file name, in bytes, that the folder's file system takes.
qsizetype longestName(const QString& folder) {
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? qsizetype(limit) : qsizetype(NAME_MAX);
}

// A long name shown in a message: its beginning and its end.
QString shortened(const QString& name) {
    constexpr qsizetype kShown = 40;
    return name.size() <= 2 * kShown ? name : name.left(kShown) + QStringLiteral("…") + name.right(kShown);
}

// The file dialog of the program. A name longer than the file system takes is refused with a word
// (Qt's dialog would stay open without one), and the save dialog accepts a name only in a folder
// that exists: otherwise it says so and stays open, as the open dialog does for a missing file.
class TurretFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QStringList chosen = selectedFiles();
        if (!chosen.isEmpty()) {
            const QFileInfo target(chosen.constFirst());
            const qsizetype bytes = QFile::encodeName(target.fileName()).size();
            const qsizetype longest = longestName(target.absolutePath());
            if (!target.isDir() && bytes > longest) {
                QMessageBox::warning(this, windowTitle(),
                                     QStringLiteral("%1\nLe nom de fichier est trop long : %2 octets, au "
                                                    "plus %3.\nChoisissez un nom plus court.")
                                         .arg(shortened(target.fileName()))
                                         .arg(bytes)
                                         .arg(longest));
                return;
            }
        }
        if (acceptMode() == QFileDialog::AcceptSave) {
            const QStringList files = selectedFiles();
            if (!files.isEmpty()) {
                const QFileInfo target(files.constFirst());
                if (!target.isDir() && !QFileInfo(target.absolutePath()).isDir()) {
                    QMessageBox::warning(
                        this, windowTitle(),
                        QStringLiteral("%1\nLe dossier « %2 » n'existe pas.\nVérifiez le chemin "
                                       "indiqué.")
                            .arg(QDir::toNativeSeparators(target.fileName()),
                                 QDir::toNativeSeparators(target.absolutePath())));
                    return;
                }
            }
        }
        QFileDialog::accept();
    }
};

} // namespace

static std::optional<QString> runFileDialog(QWidget* parent, const Dialogs::FileRequest& request,
                                            QFileDialog::AcceptMode mode, QCheckBox* option = nullptr) {
    TurretFileDialog box(parent, request.title, request.folder, request.filter);
    // A check box of the caller's under the name box, across the dialog's whole width.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()); grid && option)
        grid->addWidget(option, grid->rowCount(), 0, 1, grid->columnCount());
    box.setAcceptMode(mode);
    box.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    box.setOption(QFileDialog::ReadOnly, false);
    box.setOption(QFileDialog::DontConfirmOverwrite, mode == QFileDialog::AcceptSave);
    box.setOption(QFileDialog::DontUseNativeDialog, true);
    box.setSizeGripEnabled(true);
    box.setDirectory(request.folder);
    if (!request.proposedName.isEmpty())
        box.selectFile(request.proposedName);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return std::nullopt;
    return box.selectedFiles().constFirst();
}

std::optional<QString> QtDialogs::openFileName(QWidget* parent, const FileRequest& request) {
    return runFileDialog(parent, request, QFileDialog::AcceptOpen);
}

std::optional<QString> QtDialogs::saveFileName(QWidget* parent, const FileRequest& request) {
    return runFileDialog(parent, request, QFileDialog::AcceptSave);
}

std::optional<Dialogs::SavedWithOption> QtDialogs::saveFileNameWithOption(QWidget* parent,
                                                                          const FileRequest& request,
                                                                          const QString& option,
                                                                          bool ticked) {
    QCheckBox* box = new QCheckBox(option);
    box->setObjectName(QStringLiteral("chkOptionFichier"));
    box->setChecked(ticked);
    box->setAccessibleName(QString(option).remove(QLatin1Char('&')));
    // The dialog takes the box into its layout and deletes it with itself: its state is read
    // while the dialog still stands.
    bool chosen = ticked;
    QObject::connect(box, &QCheckBox::toggled, box, [&chosen](bool on) { chosen = on; });
    const std::optional<QString> path = runFileDialog(parent, request, QFileDialog::AcceptSave, box);
    if (!path)
        return std::nullopt;
    return SavedWithOption{*path, chosen};
}

bool QtDialogs::printPreview(QWidget* parent, QPrinter& printer,
                             const std::function<void(QPrinter&)>& paint) {
    QDialog box(parent);
    box.setObjectName(QStringLiteral("frmApercu"));
    box.setWindowTitle(QStringLiteral("Aperçu avant impression"));
    auto* layout = new QVBoxLayout(&box);
    auto* preview = new QPrintPreviewWidget(&printer, &box);
    preview->setObjectName(QStringLiteral("apercu"));
    preview->setAccessibleName(QStringLiteral("Aperçu de la page imprimée"));
    QObject::connect(preview, &QPrintPreviewWidget::paintRequested, &box, [&paint](QPrinter* page) {
        if (page)
            paint(*page);
    });
    auto* buttons = new QHBoxLayout;
    auto* bigger = new QPushButton(QStringLiteral("&Agrandir"));
    auto* smaller = new QPushButton(QStringLiteral("&Réduire"));
    auto* whole = new QPushButton(QStringLiteral("&Page entière"));
    auto* print = new QPushButton(QStringLiteral("&Imprimer"));
    auto* close = new QPushButton(QStringLiteral("&Fermer"));
    print->setObjectName(QStringLiteral("btnImprimerApercu"));
    close->setObjectName(QStringLiteral("btnFermerApercu"));
    print->setDefault(true);
    QObject::connect(bigger, &QPushButton::clicked, preview, [preview] { preview->zoomIn(); });
    QObject::connect(smaller, &QPushButton::clicked, preview, [preview] { preview->zoomOut(); });
    QObject::connect(whole, &QPushButton::clicked, preview, &QPrintPreviewWidget::fitInView);
    QObject::connect(print, &QPushButton::clicked, &box, &QDialog::accept);
    QObject::connect(close, &QPushButton::clicked, &box, &QDialog::reject);
    for (QPushButton* b : {bigger, smaller, whole})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(close);
    layout->addWidget(preview, 1);
    layout->addLayout(buttons);
    // Most of the screen the window opens on, so that the page reads at once.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        box.resize(screen->availableGeometry().size() * 0.8);
    preview->fitInView();
    return box.exec() == QDialog::Accepted;
}

std::optional<QColor> QtDialogs::chooseColour(QWidget* parent, const QColor& initial) {
    QColorDialog box(initial, parent);
    box.setOption(QColorDialog::DontUseNativeDialog, true);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.selectedColor();
}

std::optional<QFont> QtDialogs::chooseFont(QWidget* parent, const QFont& initial) {
    // A family the system only has under another name ("Arial" drawn by a metric-compatible
    // face) is preset as the face that actually draws it, so the list shows it selected.
    QFont preset = initial;
    if (!QFontDatabase::families().contains(initial.family()))
        preset.setFamily(QFontInfo(initial).family());
    // The dialog lists every screen font, bitmap faces included.
    QFontDialog box(preset, parent);
    box.setOption(QFontDialog::DontUseNativeDialog, true);
    // A label font is bold, italic, both or neither: the dialog's underline and strike-out boxes
    // (its only check boxes) are hidden with their group. The sample beside that group would
    // then shrink to an empty bar: it gets the room back, enough to show the chosen font.
    for (QCheckBox* effect : box.findChildren<QCheckBox*>()) {
        effect->hide();
        if (auto* group = qobject_cast<QGroupBox*>(effect->parentWidget()))
            group->hide();
    }
    for (QGroupBox* group : box.findChildren<QGroupBox*>()) {
        if (auto* sample = group->findChild<QLineEdit*>()) {
            group->setMinimumHeight(110);
            sample->setMinimumHeight(80);
        }
    }
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.selectedFont();
}

void QtDialogs::errorBox(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    box.exec();
}

void QtDialogs::messageBox(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

bool QtDialogs::question(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

Dialogs::SaveChangesAnswer QtDialogs::askSaveChanges(QWidget* parent, const QString& title,
                                                     const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    QPushButton* save = box.addButton(QStringLiteral("&Enregistrer"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("&Ne pas enregistrer"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return SaveChangesAnswer::Save;
    if (box.clickedButton() == discard)
        return SaveChangesAnswer::Discard;
    return SaveChangesAnswer::Cancel;
}

int QtDialogs::choose(QWidget* parent, const QString& title, const QString& text,
                      const QStringList& answers) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QList<QPushButton*> buttons;
    for (qsizetype i = 0; i < answers.size(); ++i)
        buttons << box.addButton(answers.at(i),
                                 i + 1 == answers.size() ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    if (!buttons.isEmpty()) {
        box.setDefaultButton(buttons.first());
        box.setEscapeButton(buttons.last());
    }
    box.exec();
    const qsizetype index = buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return index >= 0 ? int(index) : int(answers.size()) - 1;
}

// Qt's print dialog; its texts come from the Qt translation the program loads.
static bool runPrintDialog(QWidget* parent, QPrinter& printer, const QString& title,
                           QAbstractPrintDialog::PrintDialogOptions options) {
    QPrintDialog box(&printer, parent);
    box.setWindowTitle(title);
    box.setOptions(options);
    return box.exec() == QDialog::Accepted;
}

bool QtDialogs::printerSetup(QWidget* parent, QPrinter& printer) {
    // A picture at scale is one page: no page range, no selection, no print to file choice
    // beyond what the printer list offers.
    return runPrintDialog(parent, printer, QStringLiteral("Configuration de l'impression"),
                          QAbstractPrintDialog::PrintShowPageSize);
}

bool QtDialogs::printDialog(QWidget* parent, QPrinter& printer) {
    return runPrintDialog(parent, printer, QStringLiteral("Imprimer"),
                          QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                              QAbstractPrintDialog::PrintCollateCopies);
}
