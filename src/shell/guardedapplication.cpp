/*
 * Every event goes through QApplication::notify; a std::exception thrown during delivery goes to
 * reportError, and that event counts as unhandled.
 */
#include "guardedapplication.h"

#include "platform/errorreports.h"

namespace tivor::shell {

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        reportError(error);
    }
    return false;
}

} // namespace tivor::shell
