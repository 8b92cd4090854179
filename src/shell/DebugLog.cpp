/*
 * Appends timestamped lines to debug.txt in the data folder, encoded in code page 1250 with CRLF
 * endings. The timestamp comes from a replaceable clock, which falls back to the system time while
 * empty.
 */
#include "DebugLog.h"

#include "CodePage.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
TClock& Clock()
{
    static TClock c;
    return c;
}
}

void SetDebugLogClock(TClock clock) { Clock() = std::move(clock); }

void AppendLineToFile(const QString& fileName, const QString& line)
{
    // A missing folder means the line is dropped silently; the folder is not created.
    if (!QFileInfo(fileName).absoluteDir().exists()) return;
    QFile f(fileName);
    // Open and write failures are thrown as EFileWriteError with the file name and the system's
    // reason.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EFileWriteError(QStringLiteral("A fájl nem nyitható meg írásra: %1 (%2)").arg(fileName, f.errorString()).toStdString());
    const QByteArray data = EncodeCodePage(line, 1250) + "\r\n";
    if (f.write(data) != data.size() || !f.flush())
        throw EFileWriteError(QStringLiteral("Nem sikerült írni a fájlba: %1 (%2)").arg(fileName, f.errorString()).toStdString());
}

QString DebugLogLine(const QDateTime& when, const QString& message)
{
    // The message follows the bracketed millisecond timestamp, and the line ends in one space.
    return QLatin1Char('[') + when.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss.zzz")) + QStringLiteral("] ") + message
           + QLatin1Char(' ');
}

void WriteDebugLog(const QString& message)
{
    const QDateTime now = Clock() ? Clock()() : QDateTime::currentDateTime();
    AppendLineToFile(DataFileName(QStringLiteral("debug.txt")), DebugLogLine(now, message));
}
