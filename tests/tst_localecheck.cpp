// Fails unless the locale named by the environment is really active, both for Qt and for the C
// library: a locale that is not compiled on the machine falls back to "C" without a word, and
// every test run under it would then pass for the wrong reason.
//   tst_localecheck <expected decimal point>
#include <QCoreApplication>
#include <QLocale>
#include <clocale>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv); // sets the C library's locale from the environment
    if (argc != 2) {
        std::fprintf(stderr, "usage: tst_localecheck <decimal point>\n");
        return 2;
    }
    const QString expected = QString::fromUtf8(argv[1]);
    const QString qt = QLocale().decimalPoint();
    const char* c = std::localeconv()->decimal_point;
    const char* name = std::setlocale(LC_ALL, nullptr);
    std::printf("locale %s: Qt's decimal point \"%s\", the C library's \"%s\"\n", name,
                qt.toUtf8().constData(), c);
    if (qt != expected || std::strcmp(c, argv[1]) != 0) {
        std::fprintf(stderr, "the locale is not active: expected \"%s\" from both\n", argv[1]);
        return 1;
    }
    return 0;
}
