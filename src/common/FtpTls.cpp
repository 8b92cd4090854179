/*
 * Reads and writes a connection's TLS, CAFile and Fingerprint keys through TIniFile, and turns the
 * stored texts into the forms that connecting needs: a display name for the mode, a curl-style
 * "sha256//" pin, and a resolved path for the CA file.
 */
#include "FtpTls.h"

#include "FileLookup.h"
#include "IniFile.h"
#include "ProgramDir.h"

#include <QDir>
#include <cctype>

namespace {
const QString kTls = QStringLiteral("TLS");
const QString kCAFile = QStringLiteral("CAFile");
const QString kFingerprint = QStringLiteral("Fingerprint");
const int kSha256Bytes = 32;
}

TFtpTls ReadFtpTls(const TIniFile& ini, const QString& section)
{
    TFtpTls t;
    // ReadInteger gives 0 for an absent or non-integer value, so such a value reads as plain FTP;
    // the mode is not range-checked here.
    t.Mode = ini.ReadInteger(section, kTls, 0);
    t.CAFile = ini.ReadString(section, kCAFile).trimmed();
    t.Fingerprint = ini.ReadString(section, kFingerprint).trimmed();
    return t;
}

void WriteFtpTls(TIniFile& ini, const QString& section, const TFtpTls& tls)
{
    // A key that is already present is overwritten even with its default, so clearing a setting
    // writes "TLS=0" or an empty text rather than leaving the old value behind.
    if (tls.Mode != 0 || ini.ValueExists(section, kTls)) ini.WriteInteger(section, kTls, tls.Mode);
    if (!tls.CAFile.isEmpty() || ini.ValueExists(section, kCAFile)) ini.WriteString(section, kCAFile, tls.CAFile);
    if (!tls.Fingerprint.isEmpty() || ini.ValueExists(section, kFingerprint))
        ini.WriteString(section, kFingerprint, tls.Fingerprint);
}

QString FtpTlsModeName(int mode)
{
    switch (mode) {
    case 0: return QStringLiteral("FTP");
    case 1: return QStringLiteral("FTPS (explicit)");
    case 2: return QStringLiteral("FTPS (implicit)");
    default: return QStringLiteral("ismeretlen titkosítás (TLS=%1)").arg(mode);
    }
}

QByteArray FingerprintPin(const QString& fingerprint)
{
    const QString text = fingerprint.trimmed();
    // The prefix is matched without regard to case; mid(8) skips its eight characters.
    if (text.startsWith(QLatin1String("sha256//"), Qt::CaseInsensitive)) {
        const QByteArray b64 = text.mid(8).toLatin1();
        // Invalid base64 aborts the decode; encoding the decoded bytes again gives the pin in
        // canonical base64 with standard padding.
        const auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.size() != kSha256Bytes) return QByteArray();
        return "sha256//" + decoded.decoded.toBase64();
    }
    QByteArray hex;
    for (const QChar c : text) {
        // Colons and spaces may appear anywhere, so "AB:CD ..." and "ABCD..." give the same
        // digits.
        if (c == QLatin1Char(':') || c == QLatin1Char(' ')) continue;
        // Code points above 127 are rejected before isxdigit is called, which keeps its argument
        // in the range it accepts.
        if (c.unicode() > 127 || !isxdigit(c.unicode())) return QByteArray();
        hex += char(c.unicode());
    }
    // Exactly 64 digits make the 32 bytes; 62 or 66 digits give an empty result.
    if (hex.size() != kSha256Bytes * 2) return QByteArray();
    return "sha256//" + QByteArray::fromHex(hex).toBase64();
}

QString CAFilePath(const QString& caFile)
{
    if (caFile.isEmpty()) return QString();
    QString name = caFile;
    // Backslashes from Windows-style values are turned into "/", so both styles resolve alike.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(name)) return name;
    return FindFileCI(ProgramDir() + name);
}
