// libFuzzer target for the rich-text reader: any bytes must read without a crash, a hang or
// unbounded memory, and must leave a usable document.

#include "help/RtfReader.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QGuiApplication* application() {
    static int argc = 1;
    static char name[] = "fuzz_rtf";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QGuiApplication(argc, argv);
    }();
    return app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    application();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument document;
    const RtfReadResult result = readRtf(bytes, document);
    // The document must be consistent enough to lay out and to export.
    if (result.paragraphs < 0 || result.skippedDestinations < 0)
        abort();
    document.setTextWidth(400);
    (void)document.size();
    (void)document.toPlainText();
    return 0;
}
