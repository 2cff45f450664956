// Errors that no handler of their own caught. They never cross the event
// loop as exceptions: the application's event delivery and the few places
// that go on after a failure report them here, and the master window's
// last-resort handler shows or logs them.
#pragma once

#include <QObject>
#include <QString>

#include <exception>

namespace tivor {

class ErrorReports : public QObject {
    Q_OBJECT
public:
    static ErrorReports &instance();

    // message: the error's text; className: the error's class, without
    // its namespace ("RepeaterError").
    void report(const QString &message, const QString &className);

signals:
    void reported(const QString &message, const QString &className);
};

// The class name of an exception as the error log writes it.
QString errorClassName(const std::exception &error);

// Reports an exception caught where no handler of its own took it.
void reportError(const std::exception &error);

} // namespace tivor
