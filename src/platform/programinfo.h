// What every program of the system says of itself: its version, from the
// build, and its --help text. The manual pages are made from the same
// --help texts, so the two never disagree.
#pragma once

#include <QString>
#include <QStringList>

namespace tivor {

// The version of this build ("2.0.1").
QString buildVersion();

// A program's --help: the usage lines, what it does, its options, one
// example and its exit statuses, each as the manual page shows it.
struct ProgramHelp {
    QString name;        // "tivor-repeater"
    QStringList usage;   // "tivor-repeater --line N --port LOCAL --connect HOST:PORT [options]"
    QString description; // what the program does
    QList<std::pair<QString, QString>> options; // "--json", "Print events as JSON objects."
    QString example;     // a command line, perhaps with its output
    QString exitStatus;  // "0 done, ..."
};

QString helpText(const ProgramHelp &help);

// Answers "--help" and "--version" (anywhere among the arguments): prints
// the text on standard output and returns true, and the program then ends
// with status 0.
bool answersHelpOrVersion(const QStringList &arguments, const ProgramHelp &help);
// The same before any application object exists (a program that needs a
// window system answers without one).
bool answersHelpOrVersion(int argc, char **argv, const ProgramHelp &help);

} // namespace tivor
