/*
 * Formats fault records as Windows-1252 text with CRLF line ends and appends them to a log file.
 * detectorFailureRecord and errorLogRecord each build a fixed set of labelled lines closed by a
 * rule, and appendToLog writes one such record at the end of a file.
 */
#include "faultlogs.h"

#include "platform/windows1252.h"

#include <QFile>

namespace tivor::shell {

namespace {

// The closing rule of every record: 74 dashes.
const QString kRule(74, u'-');

QByteArray lines(const QStringList &text)
{
    // Every line, the last one included, ends in CRLF before the text is encoded.
    return toWindows1252(text.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

} // namespace

QString logDateTime(const QDateTime &time)
{
    // Day, month and four-digit year, then the time on a 24-hour clock.
    return time.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QByteArray detectorFailureRecord(const DetectorFailure &failure)
{
    // Opens with an empty line and leaves the error-class label without a value.
    return lines({QString(),
                  QStringLiteral("Aplicativo: ") + failure.appTitle,
                  QStringLiteral("Aplicativo iniciado em: ") + logDateTime(failure.startTime),
                  QStringLiteral("Data e hora do erro: ") + logDateTime(failure.now),
                  QStringLiteral("Sistemna operacional: ") + failure.osName,
                  QStringLiteral("Mensagem: ") + failure.message,
                  QStringLiteral("Classe do erro: "),
                  QString(),
                  kRule});
}

QByteArray errorLogRecord(const ErrorRecord &error)
{
    return lines({QStringLiteral("Versão: ") + error.appVersion,
                  QStringLiteral("Data e hora: ") + logDateTime(error.now),
                  QStringLiteral("Mensagem: ") + error.message,
                  QStringLiteral("Classe do erro: ") + error.className,
                  QStringLiteral("Function: ") + error.lastErrorFunction,
                  QString(),
                  kRule});
}

bool appendToLog(const QString &path, const QByteArray &record)
{
    QFile file(path);
    // Append mode keeps earlier records; a file that cannot be opened gives false.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // Succeeds only when every byte is written and the flush succeeds; the file closes as it
    // leaves scope.
    return file.write(record) == record.size() && file.flush();
}

} // namespace tivor::shell
