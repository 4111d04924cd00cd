#pragma once

// Small file helpers shared by the tests: fixtures from tests/data, whole files as bytes.
#include <QByteArray>
#include <QFile>
#include <QString>

// A fixture of tests/data, byte for byte.
inline QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(KORVANE_TEST_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// A file's bytes, or nothing when it can't be read.
inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes a file of the test's own; a failure ends the test program.
inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}
