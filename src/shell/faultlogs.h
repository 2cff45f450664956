// The two logs of the program folder, plain Windows-1252 text with CR LF
// line ends, appended to one record at a time (the file is created when
// missing and closed after each record):
// - FalhaDetector.log: one record per restart by the watchdog;
// - the error log (the program's name + ".log"): one record per error that
//   reached the last-resort handler.
#pragma once

#include <QDateTime>
#include <QString>

namespace tivor::shell {

// Dates and times as the logs write them: dd/MM/yyyy HH:mm:ss.
QString logDateTime(const QDateTime &time);

struct DetectorFailure {
    QString appTitle;
    QDateTime startTime;
    QDateTime now;
    QString osName;
    QString message;
};

struct ErrorRecord {
    QString appVersion;
    QDateTime now;
    QString message;
    QString className;
    QString lastErrorFunction;
};

QByteArray detectorFailureRecord(const DetectorFailure &failure);
QByteArray errorLogRecord(const ErrorRecord &error);

// Appends a record; false when the file cannot be written.
bool appendToLog(const QString &path, const QByteArray &record);

} // namespace tivor::shell
