// Windows-1252: every byte decodes to a character that encodes back to it; a text encodes to one
// byte per UTF-16 unit, and canEncode tells exactly the texts that decode back unchanged.
#include "FuzzCheck.h"
#include "base/Cp1252.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString decoded = Cp1252::decode(bytes);
    FUZZ_CHECK(decoded.size() == bytes.size());
    FUZZ_CHECK(Cp1252::canEncode(decoded));
    FUZZ_CHECK(Cp1252::encode(decoded) == bytes);

    // The bytes read as UTF-16 text, as any text typed or pasted may be.
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, size / 2 * sizeof(QChar));
    const QByteArray encoded = Cp1252::encode(text);
    FUZZ_CHECK(encoded.size() == text.size());
    FUZZ_CHECK(Cp1252::canEncode(text) == (Cp1252::decode(encoded) == text));
    return 0;
}
