#pragma once
// Encryption of an FTP connection (FTPS), as a connection's settings hold it in the keys TLS,
// CAFile and Fingerprint next to Server, User, Password, Port and Passive.
//
//   TLS=0 or absent   plain FTP
//   TLS=1             explicit FTPS: "AUTH TLS" on the usual port, then every data connection
//                     protected as well ("PROT P")
//   TLS=2             implicit FTPS: TLS from the first byte (usually port 990)
//   CAFile=NAME       a PEM file of the program folder holding the certification authority that
//                     signed the server's certificate; without it the system's authorities are used
//   Fingerprint=HEX   the SHA-256 of the server's public key (its SubjectPublicKeyInfo), for a
//                     server with a self-signed certificate: 64 hexadecimal digits, with or
//                     without ":" between the pairs, or curl's "sha256//BASE64" form
//
// With TLS on the server's certificate is always checked (the fingerprint when given, else the
// authorities and the host name) before the user name or the password goes out.
#include <QByteArray>
#include <QString>

class TIniFile;

struct TFtpTls {
    int Mode = 0;  // 0 plain, 1 explicit, 2 implicit; any other value is refused on connecting
    QString CAFile;
    QString Fingerprint;

    bool operator==(const TFtpTls&) const = default;
};

// The three keys of a section. Absent keys give plain FTP and empty texts.
TFtpTls ReadFtpTls(const TIniFile& ini, const QString& section);
// Writes each key that differs from its default or is present already, so that a file of a shop
// that never used encryption stays as it was.
void WriteFtpTls(TIniFile& ini, const QString& section, const TFtpTls& tls);

// "FTPS (explicit)" and the like, for messages; "FTP" for plain.
QString FtpTlsModeName(int mode);

// curl's pin form ("sha256//" + base64 of the 32 bytes) of a Fingerprint text; empty when the text
// is not 64 hexadecimal digits (blanks and ":" between them allowed) nor a "sha256//" pin of 32
// bytes.
QByteArray FingerprintPin(const QString& fingerprint);

// The path of a CAFile value: a relative name lies in the program folder (letter case folded),
// an absolute path stays as it is.
QString CAFilePath(const QString& caFile);
