// The program's real dialogs, driven as a user drives them: the save dialog refuses a folder that
// does not exist or a name too long for the file system, says so and stays open, and the font
// dialog keeps its sample showing the chosen font.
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
    void saveDialogRefuses_data();
    void saveDialogRefuses();
    void fontDialogSampleShowsTheFont();
};

void TestDialogs::saveDialogRefuses_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("said");

    QTest::newRow("missing folder") << u"nodir/foo"_s << QStringList{u"n'existe pas"_s, u"nodir"_s};
    // Qt's dialog would stay open on these without a word.
    QTest::newRow("name of 256 characters")
        << QString(256, u'x') << QStringList{u"Le nom de fichier est trop long : 256 octets, au plus 255"_s};
    // Within Qt's count of characters, beyond the system's count of bytes.
    QTest::newRow("name of 130 accented letters")
        << QString(130, u'é') << QStringList{u"trop long : 260 octets, au plus 255"_s, u"éé…éé"_s};
}

void TestDialogs::saveDialogRefuses() {
    QFETCH(QString, typed);
    QFETCH(QStringList, said);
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
        name->setText(typed);
        QMetaObject::invokeMethod(box, "accept");
        // A dialog that refused without a word would wait for ever: cancel it instead.
        QTimer::singleShot(10000, box, [box] {
            if (box->isVisible())
                box->reject();
        });
    });
    const std::optional<QString> chosen =
        real.saveFileName(nullptr, {u"Indiquez le fichier tourelle à créer..."_s, dir.path(), QString(),
                                    u"Fichier tourelle (*.clc)"_s});

    QVERIFY(stillOpenAfterWarning);
    for (const QString& part : said)
        QVERIFY2(warning.contains(part), qPrintable(warning));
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
