/*
 * A single shared QObject through which uncaught exceptions are reported. reportError turns an
 * exception into its text and short class name and calls report. report emits reported, and also
 * logs the error when nothing is connected, so the error is not lost.
 */
#include "errorreports.h"

#include "logging.h"

#include <QMetaMethod>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace tivor {

ErrorReports &ErrorReports::instance()
{
    static ErrorReports reports;
    return reports;
}

void ErrorReports::report(const QString &message, const QString &className)
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&ErrorReports::reported)))
        qCWarning(lcPlatform).noquote() << className << message;
    emit reported(message, className);
}

QString errorClassName(const std::exception &error)
{
    const char *mangled = typeid(error).name();
    int status = 0;
    // __cxa_demangle allocates with malloc, so the result is released with free. On failure the
    // mangled name is used.
    const std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                                 &std::free);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
    // "tivor::RepeaterError" gives mid(6) = ":RepeaterError", then "RepeaterError"; a name without
    // "::" keeps its whole text, minus any colons.
    return name.mid(name.lastIndexOf(QStringLiteral("::")) + 1).remove(u':');
}

void reportError(const std::exception &error)
{
    // Errors of this system carry their text as UTF-8.
    ErrorReports::instance().report(QString::fromUtf8(error.what()), errorClassName(error));
}

} // namespace tivor
