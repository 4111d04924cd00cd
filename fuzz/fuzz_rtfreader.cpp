// The help's rich-text reader: any bytes read into a document without a failure, a crash or a
// hang, and reading the same bytes again gives the same document.
#include "FuzzCheck.h"
#include "help/RtfReader.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Text layout needs the application's fonts; no screen is used.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument first;
    QTextDocument second;
    RtfReadResult a;
    RtfReadResult b;
    try {
        a = readRtf(bytes, first);
        b = readRtf(bytes, second);
    } catch (...) {
        FUZZ_CHECK(!"readRtf never throws");
    }
    FUZZ_CHECK(a.rtf == bytes.startsWith("{\\rtf"));
    FUZZ_CHECK(a.paragraphs >= 0 && a.tables >= 0 && a.skippedDestinations >= 0);
    FUZZ_CHECK(a.paragraphs == b.paragraphs && a.tables == b.tables && a.complete == b.complete);
    FUZZ_CHECK(first.toPlainText() == second.toPlainText());
    return 0;
}
