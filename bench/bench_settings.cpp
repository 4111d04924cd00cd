// Start and exit on large settings files: LoadSettings then SaveSettings, on files of blank lines
// and foreign entries of growing size. Prints, side by side in one run, how the time grows with
// the size (linear: the ratio follows the size ratio) and how one write of the whole file
// compares with one write per key, the way the keys used to be saved.
//
// Usage: bench_settings [megabytes of the largest file, default 48]

#include "app/Settings.h"
#include "base/FileBytes.h"
#include "base/ProfileFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QByteArray settingsOfSize(qint64 bytes) {
    QByteArray keys = "[Fenetre]\r\nHaut=1\r\nGauche=1\r\nHauteur=768\r\nLargeur=1024\r\n";
    QByteArray filler;
    filler.reserve(bytes);
    int i = 0;
    while (filler.size() < bytes) {
        filler += QByteArray(64, '\n');
        filler += "Cle" + QByteArray::number(i++) + "=valeur\r\n";
    }
    return keys + "[Autre]\r\n" + filler;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

SettingsToSave exitValues() {
    SettingsToSave v;
    v.top = 10;
    v.left = 20;
    v.height = 700;
    v.width = 1100;
    for (int i = 0; i < ColourSlotCount; ++i)
        v.colours[i] = kDefaultStripColours[i];
    v.separatorLinesShown = true;
    v.oneSeparatorLine = true;
    v.horizontalLineWidthText = QStringLiteral("8");
    v.verticalLineWidthText = QStringLiteral("8");
    v.lastFile = QStringLiteral("/home/tir/Tourelle.clc");
    v.lastFullCalibrationText = QStringLiteral("1");
    v.calibrationCoefficientText = QStringLiteral("1");
    return v;
}

// Milliseconds of the fastest of a few runs of a start and an exit.
double startAndExit(const QString& appDir, const QByteArray& bytes, int runs) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        writeFile(settingsFilePath(appDir), bytes);
        QElapsedTimer timer;
        timer.start();
        LoadedSettings loaded;
        try {
            LoadSettings(appDir, loaded);
        } catch (...) {
        }
        SaveSettings(appDir, exitValues());
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return *std::min_element(times.begin(), times.end());
}

// The same exit with one read and one replacement of the file per key.
double exitKeyByKey(const QString& appDir, const QByteArray& bytes) {
    writeFile(settingsFilePath(appDir), bytes);
    const QString path = settingsFilePath(appDir);
    const QList<ProfileFile::Entry> entries = {
        {QStringLiteral("Fenetre"), QStringLiteral("Haut"), QStringLiteral("10")},
        {QStringLiteral("Fenetre"), QStringLiteral("Gauche"), QStringLiteral("20")},
        {QStringLiteral("Fenetre"), QStringLiteral("Hauteur"), QStringLiteral("700")},
        {QStringLiteral("Fenetre"), QStringLiteral("Largeur"), QStringLiteral("1100")},
    };
    QElapsedTimer timer;
    timer.start();
    // 17 keys: the four above, written over and over as the other thirteen would be.
    for (int k = 0; k < 17; ++k) {
        const ProfileFile::Entry& e = entries.at(k % entries.size());
        FileBytes::writeSafely(path, ProfileFile::writeValue(FileBytes::read(path, kMaxSettingsFileBytes),
                                                             e.section, e.key, e.value));
    }
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 largest = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 48) * 1024 * 1024;
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');

    const qint64 smallest = largest / 16;
    const QByteArray small = settingsOfSize(smallest);
    const QByteArray large = settingsOfSize(largest);
    const double smallTime = startAndExit(appDir, small, 3);
    const double largeTime = startAndExit(appDir, large, 3);
    std::printf("start and exit, %.1f MB: %.0f ms; %.1f MB: %.0f ms\n", small.size() / 1e6, smallTime,
                large.size() / 1e6, largeTime);
    std::printf("size ratio %.1f, time ratio %.1f (linear when they are close)\n",
                double(large.size()) / small.size(), largeTime / smallTime);

    const double keyByKey = exitKeyByKey(appDir, large);
    std::printf("exit writing each of 17 keys with its own read and write, %.1f MB: %.0f ms; "
                "one read and one write: %.1f times faster\n",
                large.size() / 1e6, keyByKey, keyByKey / largeTime);
    return 0;
}
