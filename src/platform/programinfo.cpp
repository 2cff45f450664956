/*
 * Builds and prints the answers each program gives to --help and --version. helpText lays a
 * ProgramHelp out as usage lines, description, an aligned options table, and optional examples and
 * exit-status sections. answersHelpOrVersion scans the arguments and prints one of these texts on
 * standard output.
 */
#include "programinfo.h"

#include <cstdio>

namespace tivor {

QString buildVersion()
{
    return QStringLiteral(TIVOR_BUILD_VERSION);
}

QString helpText(const ProgramHelp &help)
{
    QString text;
    for (qsizetype i = 0; i < help.usage.size(); ++i)
        text += (i == 0 ? QStringLiteral("Usage: ") : QStringLiteral("  or:  ")) + help.usage[i] + u'\n';
    text += u'\n' + help.description + u'\n';
    text += QStringLiteral("\nOptions:\n");
    QList<std::pair<QString, QString>> options = help.options;
    // Both options are appended after the program's own ones, so every help text ends with them.
    options.append({QStringLiteral("--help"), QStringLiteral("Print this text and end.")});
    options.append({QStringLiteral("--version"), QStringLiteral("Print the version and end.")});
    for (const auto &[option, what] : options) {
        // The option column is padded to 24 characters. For example, "--json" gets 18 spaces
        // before its description.
        text += QStringLiteral("  ") + option.leftJustified(24);
        // An option of 24 characters or more leaves no room for the description. The description
        // then moves to the next line, indented 26 spaces to the same column.
        if (option.size() >= 24)
            text += QStringLiteral("\n  ") + QString(24, u' ');
        text += u' ' + what + u'\n';
    }
    if (!help.example.isEmpty())
        text += QStringLiteral("\nExamples:\n  ") + QString(help.example).replace(u'\n', QStringLiteral("\n  ")) + u'\n';
    if (!help.exitStatus.isEmpty())
        text += QStringLiteral("\nExit status:\n  ") + QString(help.exitStatus).replace(u'\n', QStringLiteral("\n  "))
                + u'\n';
    return text;
}

bool answersHelpOrVersion(const QStringList &arguments, const ProgramHelp &help)
{
    // The program's own path in the first argument is skipped.
    const QStringList given = arguments.mid(1);
    // --version is tested first, so it wins when both --version and --help are given.
    if (given.contains(QStringLiteral("--version"))) {
        std::printf("%s %s\n", qPrintable(help.name), qPrintable(buildVersion()));
        return true;
    }
    if (given.contains(QStringLiteral("--help")) || given.contains(QStringLiteral("-h"))) {
        std::fputs(helpText(help).toLocal8Bit().constData(), stdout);
        return true;
    }
    return false;
}

bool answersHelpOrVersion(int argc, char **argv, const ProgramHelp &help)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return answersHelpOrVersion(arguments, help);
}

} // namespace tivor
