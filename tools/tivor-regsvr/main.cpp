// tivor-regsvr PATH [/s] [/u]
// Registers the control classes of a plugin (td.tvx, sp.tvx, we.tvx) for
// this user, or with /u removes them. /s: silent, the exit status alone
// tells (0 done, 1 failed, 2 bad usage).
#include "controls/controlregistry.h"
#include "platform/programinfo.h"

#include <QCoreApplication>

#include <cstdio>

using tivor::controls::ControlRegistry;

// Help and version are answered first. The flags are then taken out of the argument list wherever
// they stand, one path must remain, and the registry call's success picks the exit status.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const tivor::ProgramHelp help{
        QStringLiteral("tivor-regsvr"),
        {QStringLiteral("tivor-regsvr PATH [/s] [/u]")},
        QStringLiteral("Registers the control classes of a plugin (td.tvx, sp.tvx, we.tvx) for this user, so\n"
                       "Tivorline can create them; with /u removes them. Tivorline runs it by itself when a\n"
                       "control is not registered."),
        {{QStringLiteral("/s"), QStringLiteral("Silent: the exit status alone tells.")},
         {QStringLiteral("/u"), QStringLiteral("Remove the registration.")}},
        QStringLiteral("tivor-regsvr /usr/lib/tivorline/td.tvx /s"),
        QStringLiteral("0 done, 1 failed, 2 bad usage."),
    };
    if (tivor::answersHelpOrVersion(app.arguments(), help))
        return 0;
    // mid(1) drops the program name.
    QStringList args = app.arguments().mid(1);
    // removeAll takes out every copy of a flag, so flags may come before or after the path and may
    // repeat.
    const bool silent = args.removeAll(QStringLiteral("/s")) > 0;
    const bool remove = args.removeAll(QStringLiteral("/u")) > 0;
    // None or two or more paths left means bad usage, status 2.
    if (args.size() != 1) {
        std::fputs("usage: tivor-regsvr PATH [/s] [/u]\n", stderr);
        return 2;
    }
    QString error;
    // error is filled only for the message printed on failure.
    const bool ok = remove ? ControlRegistry::unregisterPlugin(args[0], &error)
                           : ControlRegistry::registerPlugin(args[0], &error);
    // Silent mode suppresses the success line and the error message alike; the exit status is set
    // either way.
    if (!silent) {
        if (ok)
            std::printf("%s: %s\n", qPrintable(args[0]), remove ? "unregistered" : "registered");
        else
            std::fprintf(stderr, "tivor-regsvr: %s\n", qPrintable(error));
    }
    return ok ? 0 : 1;
}
