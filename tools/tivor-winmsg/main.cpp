// tivor-winmsg: the window bus from the command line.
//   list                                 every published window
//   find CLASS NAME                      prints the owner's pid and children
//   settext CLASS NAME CHILDCLASS TEXT   fills the first child of that class
//   click CLASS NAME BUTTONTEXT          presses the button with that text
//   kill CLASS NAME                      ends the window's owner
//   serve --class C --name N [--edit CLASS]... [--button TEXT]...
//                                        publishes a window and prints each
//                                        text it receives, one line each
// Exit status: 0 done, 1 no such window or child, 2 bad usage, 3 no bus.
#include "platform/processcontrol.h"
#include "platform/programinfo.h"
#include "platform/publishedwindow.h"
#include "platform/windowbus.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

using namespace tivor;

namespace {

// The process exit statuses, as listed in the help text.
enum Exit { Done = 0, NotFound = 1, Usage = 2, NoBus = 3 };

void print(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

ProgramHelp programHelp()
{
    return {
        QStringLiteral("tivor-winmsg"),
        {QStringLiteral("tivor-winmsg list"), QStringLiteral("tivor-winmsg find CLASS NAME"),
         QStringLiteral("tivor-winmsg settext CLASS NAME CHILDCLASS TEXT"),
         QStringLiteral("tivor-winmsg click CLASS NAME BUTTONTEXT"), QStringLiteral("tivor-winmsg kill CLASS NAME"),
         QStringLiteral("tivor-winmsg serve --class C --name N [--edit CLASS]... [--button TEXT]...")},
        QStringLiteral("The window bus from the command line: lists the published windows, finds one (its owner's\n"
                       "process and its children), fills the first child of a class with a text, presses a\n"
                       "button, ends a window's owner, or publishes a window that prints each text it receives."),
        {{QStringLiteral("--class C"), QStringLiteral("serve: the window's class.")},
         {QStringLiteral("--name N"), QStringLiteral("serve: the window's name.")},
         {QStringLiteral("--edit CLASS"), QStringLiteral("serve: a text box child of this class (repeatable).")},
         {QStringLiteral("--button TEXT"), QStringLiteral("serve: a button child with this text (repeatable).")}},
        QStringLiteral("tivor-winmsg settext TfrmVocel frmVocel TEdit 1133334444"),
        QStringLiteral("0 done, 1 no such window or child, 2 bad usage, 3 no session bus (or, for serve, the\n"
                       "window name is already taken)."),
    };
}

int usage()
{
    std::fputs("usage: tivor-winmsg list | find CLASS NAME | settext CLASS NAME CHILDCLASS TEXT |\n"
               "       click CLASS NAME BUTTONTEXT | kill CLASS NAME |\n"
               "       serve --class C --name N [--edit CLASS]... [--button TEXT]...\n",
               stderr);
    return Usage;
}

// args starts at "serve", which the parser takes as the program name, so only the options after it
// are parsed; --class and --name are required.
int serve(QCoreApplication &app, const QStringList &args)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("class"), QStringLiteral("Window class."), QStringLiteral("C")});
    parser.addOption({QStringLiteral("name"), QStringLiteral("Window name."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("edit"), QStringLiteral("An edit box of this class."), QStringLiteral("CLASS")});
    parser.addOption({QStringLiteral("button"), QStringLiteral("A button with this text."), QStringLiteral("TEXT")});
    if (!parser.parse(args) || !parser.isSet(QStringLiteral("class")) || !parser.isSet(QStringLiteral("name")))
        return usage();

    PublishedWindow window(parser.value(QStringLiteral("class")), parser.value(QStringLiteral("name")));
    for (const QString &editClass : parser.values(QStringLiteral("edit"))) {
        // Every text set on one of these children is printed on its own line.
        WindowChild *edit = window.addChild(editClass);
        QObject::connect(edit, &WindowChild::textChanged, &app, [](const QString &text) { print(text); });
    }
    for (const QString &text : parser.values(QStringLiteral("button"))) {
        // Buttons are children of class TButton carrying their text; a click prints "click" and
        // that text.
        WindowChild *button = window.addChild(QStringLiteral("TButton"), text);
        QObject::connect(button, &WindowChild::clicked, &app, [text] { print(QStringLiteral("click ") + text); });
    }
    // Publishing fails when there is no session bus or the name is taken; both exit 3.
    if (!window.publish()) {
        std::fputs("tivor-winmsg: cannot publish the window (no session bus, or the name is taken)\n", stderr);
        return NoBus;
    }
    EndOfSessionWatcher end;
    QObject::connect(&end, &EndOfSessionWatcher::endOfSession, &app, [&app] { app.quit(); });
    // Runs until the session ends, then exits 0.
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (answersHelpOrVersion(app.arguments(), programHelp()))
        return Done;
    // The full list, program name included, so the command is at index 1.
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return usage();
    const QString command = args.at(1);
    // serve is dispatched before the bus check because it reports a missing bus itself, through
    // publish.
    if (command == u"serve")
        return serve(app, args.mid(1));

    WindowBus &bus = WindowBus::session();
    // Every other command needs the bus, so exit 3 here.
    if (!bus.isAvailable())
        return NoBus;

    // list takes no further arguments; each window prints as class, name and owner pid separated
    // by tabs.
    if (command == u"list" && args.size() == 2) {
        for (const RemoteWindow &w : bus.windows())
            print(QStringLiteral("%1\t%2\t%3").arg(w.className(), w.windowName()).arg(w.ownerPid()));
        return Done;
    }
    // All remaining commands need at least CLASS and NAME.
    if (args.size() < 4)
        return usage();
    // Looked up once before dispatch; kill uses the result only for its exit status.
    const auto window = bus.FindWindow(args.at(2), args.at(3));
    if (command == u"kill" && args.size() == 4) {
        // KillProgram is called whether or not the lookup found the window; the status comes from
        // the earlier lookup.
        KillProgram(bus, args.at(2), args.at(3));
        return window ? Done : NotFound;
    }
    if (!window)
        return NotFound;
    if (command == u"find" && args.size() == 4) {
        print(QStringLiteral("pid %1").arg(window->ownerPid()));
        for (const WindowChildInfo &child : window->children())
            print(child.className + u'\t' + child.text);
        return Done;
    }
    if (command == u"settext" && args.size() == 6) {
        const int child = window->findChild(args.at(4));
        // findChild returns a negative index when no child of that class exists; either that or a
        // failed setText gives status 1.
        return child >= 0 && window->setText(child, args.at(5)) ? Done : NotFound;
    }
    if (command == u"click" && args.size() == 5) {
        // A button is matched by class TButton and its text.
        const int child = window->findChild(QStringLiteral("TButton"), args.at(4));
        return child >= 0 && window->click(child) ? Done : NotFound;
    }
    // Reached by an unknown command or a known one with the wrong argument count.
    return usage();
}
