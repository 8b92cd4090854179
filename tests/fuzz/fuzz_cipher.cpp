// The hexadecimal stored form of enciphered settings values. What must hold: the first byte
// picks a key (one of the built-in ones or one from the input); deciphering gives one
// character per whole pair of digits, or nothing for a text that is not hexadecimal; the
// raising variant agrees or throws; and at the byte level enciphering undoes deciphering.
#include "FuzzCheck.h"

#include "ValueCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QString key;
    QByteArray stored = rest;
    switch (data[0] % 4) {
    case 0: key = KeySettings; break;
    case 1: key = KeyFtp; break;
    case 2: key = KeySync; break;
    default: {
        const qsizetype split = rest.indexOf('\0');
        key = QString::fromLatin1(split < 0 ? rest : rest.left(split));
        stored = split < 0 ? QByteArray() : rest.mid(split + 1);
    }
    }
    const QString text = QString::fromLatin1(stored);
    const QString plain = DecryptValue(text, key);
    bool hex = true;
    for (const QChar c : text) hex = hex && QStringLiteral("0123456789abcdefABCDEF").contains(c);
    const bool keyUsable = !key.isEmpty() && key.size() <= 56;  // single-byte code page: one byte a character
    if (!hex || !keyUsable) FUZZ_CHECK(plain.isEmpty());
    else FUZZ_CHECK(plain.size() == text.size() / 2);
    try {
        FUZZ_CHECK(DecryptValueRaising(text, key) == plain);
    } catch (const EDecryptError&) {
    }
    if (keyUsable) {
        const QByteArray k = key.toLatin1();
        FUZZ_CHECK(EncipherBytes(DecipherBytes(stored, k), k) == stored);
        FUZZ_CHECK(DecipherBytes(EncipherBytes(stored, k), k) == stored);
    }
    return 0;
}
