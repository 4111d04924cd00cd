#pragma once

// Runs part of a test under another locale, for both Qt (QLocale's default) and the C library
// (setlocale), as a user's desktop would set them, and puts the previous ones back at the end.
// The locales come from the build's own folder (LOCPATH, set by CTest). `active()` tells
// whether the switch really took: a locale that is not compiled falls back to "C" silently, so
// every test checks it before trusting what it sees.
#include <QByteArray>
#include <QLocale>
#include <QString>
#include <clocale>
#include <cstring>

class UnderLocale {
public:
    explicit UnderLocale(const char* name)
        : m_savedQt(QLocale()), m_savedC(std::setlocale(LC_ALL, nullptr)) {
        m_took = std::setlocale(LC_ALL, name) != nullptr;
        QByteArray qtName(name);
        qtName = qtName.left(qtName.indexOf('.') < 0 ? qtName.size() : qtName.indexOf('.'));
        QLocale::setDefault(qtName == "C" ? QLocale::c() : QLocale(QString::fromLatin1(qtName)));
    }
    ~UnderLocale() {
        std::setlocale(LC_ALL, m_savedC.constData());
        QLocale::setDefault(m_savedQt);
    }
    UnderLocale(const UnderLocale&) = delete;
    UnderLocale& operator=(const UnderLocale&) = delete;

    // True when Qt now writes `qtPoint` as the decimal point and the C library `cPoint` (the
    // same unless given: they differ for a few locales, such as Arabic ones).
    bool active(const char* qtPoint, const char* cPoint = nullptr) const {
        return m_took && QLocale().decimalPoint() == QString::fromUtf8(qtPoint) &&
               std::strcmp(std::localeconv()->decimal_point, cPoint ? cPoint : qtPoint) == 0;
    }

private:
    QLocale m_savedQt;
    QByteArray m_savedC;
    bool m_took = false;
};
