// The program's real dialogs, driven as a user drives them: the save dialog refuses a folder that
// does not exist and stays open, and the font dialog keeps its sample showing the chosen font.
#include "gui/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

template <typename T> T* openDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

// Runs `step` once a visible dialog of type T shows (polling, since the dialog runs its own loop).
template <typename T> void whenShown(std::function<void(T*)> step) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
        if (T* d = openDialog<T>()) {
            timer->stop();
            timer->deleteLater();
            step(d);
        }
    });
    timer->start(20);
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void saveDialogRefusesMissingFolder();
    void fontDialogSampleShowsTheFont();
};

void TestDialogs::saveDialogRefusesMissingFolder() {
    QTemporaryDir dir;
    QtDialogs real;
    QString warning;
    bool stillOpenAfterWarning = false;

    whenShown<QFileDialog>([&](QFileDialog* box) {
        auto* name = box->findChild<QLineEdit*>(u"fileNameEdit"_s);
        QVERIFY(name);
        // The message box opens inside accept(): answer it, then look at the dialog once more.
        whenShown<QMessageBox>([&, box](QMessageBox* message) {
            warning = message->text();
            message->accept();
            QTimer::singleShot(0, box, [&, box] {
                stillOpenAfterWarning = box->isVisible();
                // A name in the folder itself is accepted.
                box->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(u"foo"_s);
                QMetaObject::invokeMethod(box, "accept");
            });
        });
        name->setText(u"nodir/foo"_s);
        QMetaObject::invokeMethod(box, "accept");
    });
    const std::optional<QString> chosen =
        real.saveFileName(nullptr, {u"Indiqiquez le fichier tourelle à créer..."_s, dir.path(), QString(),
                                    u"Fichier tourelle [*.clc) (*.clc)"_s});

    QVERIFY(stillOpenAfterWarning);
    QVERIFY2(warning.contains(u"n'existe pas"_s), qPrintable(warning));
    QVERIFY(warning.contains(u"nodir"_s));
    QVERIFY(chosen.has_value());
    QCOMPARE(QFileInfo(*chosen).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    QCOMPARE(QFileInfo(*chosen).fileName(), u"foo"_s);
}

void TestDialogs::fontDialogSampleShowsTheFont() {
    QtDialogs real;
    int sampleHeight = 0;
    int needed = 0;
    bool scalableOnly = true;
    whenShown<QFontDialog>([&](QFontDialog* box) {
        scalableOnly = box->testOption(QFontDialog::ScalableFonts);
        for (QGroupBox* group : box->findChildren<QGroupBox*>()) {
            if (auto* sample = group->findChild<QLineEdit*>(); sample && group->isVisible()) {
                sampleHeight = sample->height();
                needed = QFontMetrics(sample->font()).height();
            }
        }
        box->reject();
    });
    QFont font(u"Arial"_s, 22);
    QVERIFY(!real.chooseFont(nullptr, font).has_value());
    QVERIFY(!scalableOnly);
    QVERIFY(needed > 20);
    QVERIFY2(sampleHeight >= needed, qPrintable(u"%1 < %2"_s.arg(sampleHeight).arg(needed)));
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
