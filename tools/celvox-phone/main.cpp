// celvox-phone: plays the phone app's side of Celvox's server, for tests,
// demos and integrators. It sends the lines a phone sends and prints what
// the server answered and when it closed the connection.
//   celvox-phone --to HOST:PORT register [--ip A] [--port N] [--device D]
//                [--android V] [--imei I] [--no-confirm]
//   celvox-phone --to HOST:PORT call (--in NUMBER | --out NUMBER)
//                [--via cellular|whatsapp|telegram|messenger|facebook|instagram]
//                [--text MESSAGE] [--device D] [--imei I]
//   celvox-phone --to HOST:PORT unknown
//   celvox-phone --to HOST:PORT raw LINE...
// Common: --wait MS, how long to wait for the server to close (default 2000).
// Exit status: 0 sent, 1 no connection, 2 bad usage.
#include "bridge/phoneline.h"
#include "platform/programinfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <algorithm>

#include <cstdio>

using namespace tivor::bridge;

namespace {

// Each value is the process exit status that main returns directly; usage() returns Usage so that
// every bad-argument path can end with a single return.
enum Exit { Sent = 0, NoConnection = 1, Usage = 2 };

// Flushes after every line so each one appears while the program is still waiting on the socket,
// even when stdout is a pipe or a file.
void print(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// Prints the reason first, when there is one, then the short summary, both to stderr. It returns
// Usage so callers can write return usage(...).
int usage(const QString &why = {})
{
    if (!why.isEmpty())
        std::fprintf(stderr, "celvox-phone: %s\n", qPrintable(why));
    std::fputs("usage: celvox-phone --to HOST:PORT register|call|unknown|raw [options]\n"
               "  register [--ip A] [--port N] [--device D] [--android V] [--imei I] [--no-confirm]\n"
               "  call (--in NUMBER | --out NUMBER) [--via "
               "cellular|whatsapp|telegram|messenger|facebook|instagram]\n"
               "       [--text MESSAGE] [--device D] [--imei I]\n"
               "  unknown                      an unknown contact\n"
               "  raw LINE...                  these lines as they are\n"
               "  --wait MS                    wait this long for the server to close (2000)\n",
        stderr);
    return Usage;
}

// Matches case-insensitively. cellular maps to an empty origin, and each of the five services maps
// to its upper-case name, for example "WhatsApp" to "WHATSAPP". Any other word gives nullopt,
// which main reports as bad usage.
std::optional<QString> originOf(const QString &via)
{
    const QString v = via.toLower();
    if (v == u"cellular")
        return QString();
    for (const char *name : { "whatsapp", "telegram", "messenger", "facebook", "instagram" })
        if (v == QLatin1StringView(name))
            return v.toUpper();
    return std::nullopt;
}

// This text is handed to tivor::answersHelpOrVersion. It repeats the options that main declares on
// the parser, so a change to either list belongs in the other.
tivor::ProgramHelp programHelp()
{
    return {
        QStringLiteral("celvox-phone"),
        {QStringLiteral("celvox-phone --to HOST:PORT register [--ip A] [--port N] [--device D] [--android V] "
                        "[--imei I] [--no-confirm]"),
         QStringLiteral("celvox-phone --to HOST:PORT call (--in NUMBER | --out NUMBER) "
                        "[--via cellular|whatsapp|telegram|messenger|facebook|instagram] [--text MESSAGE]"),
         QStringLiteral("celvox-phone --to HOST:PORT unknown"), QStringLiteral("celvox-phone --to HOST:PORT raw LINE...")},
        QStringLiteral("Plays the phone app's side of Celvox's server: sends the lines a phone sends for a\n"
                       "registration, a call received or made, an unknown contact, or any lines as they are, and\n"
                       "prints what the server answered and when it closed the connection."),
        {{QStringLiteral("--to HOST:PORT"), QStringLiteral("Celvox's server.")},
         {QStringLiteral("--in NUMBER"), QStringLiteral("call: a call received from this number.")},
         {QStringLiteral("--out NUMBER"), QStringLiteral("call: a call made to this number.")},
         {QStringLiteral("--via SERVICE"), QStringLiteral("call: cellular (the default) or the messaging service.")},
         {QStringLiteral("--text MESSAGE"), QStringLiteral("call: the message shown with it.")},
         {QStringLiteral("--ip A, --port N"), QStringLiteral("register: the phone's address and port.")},
         {QStringLiteral("--device D"), QStringLiteral("The phone's or channel's name.")},
         {QStringLiteral("--android V, --imei I"), QStringLiteral("register: the Android version and IMEI.")},
         {QStringLiteral("--no-confirm"), QStringLiteral("register: no confirmation request.")},
         {QStringLiteral("--wait MS"), QStringLiteral("How long to wait for the server to close (2000).")}},
        QStringLiteral("celvox-phone --to 127.0.0.1:2020 call --in 11999998888 --via whatsapp"),
        QStringLiteral("0 sent, 1 no connection, 2 bad usage."),
    };
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Help and version are answered before parsing and count as success.
    if (tivor::answersHelpOrVersion(app.arguments(), programHelp()))
        return Sent;
    QCommandLineParser parser;
    // With a value name the option takes an argument; without one it is a bare flag, as
    // --no-confirm is.
    const auto opt = [&parser](const char *name, const char *help, const char *value = nullptr) {
        if (value)
            parser.addOption(
                { QString::fromLatin1(name), QString::fromLatin1(help), QString::fromLatin1(value) });
        else
            parser.addOption({ QString::fromLatin1(name), QString::fromLatin1(help) });
    };
    opt("to", "The server.", "HOST:PORT");
    opt("ip", "Registration: the phone's address.", "A");
    opt("port", "Registration: the phone's port.", "N");
    opt("device", "The phone's or channel's name.", "D");
    opt("android", "Registration: the Android version.", "V");
    opt("imei", "The phone's IMEI.", "I");
    opt("no-confirm", "Registration: do not ask for the confirmation.");
    opt("in", "An incoming call from this number.", "NUMBER");
    opt("out", "An outgoing call to this number.", "NUMBER");
    opt("via", "The call's service.", "SERVICE");
    opt("text", "A text call with this message.", "MESSAGE");
    opt("wait", "How long to wait for the server to close, in ms.", "MS");
    parser.addPositionalArgument(QStringLiteral("kind"), QStringLiteral("register, call, unknown or raw"));
    // An unknown option, or an option missing its value, is reported with the parser's own
    // message.
    if (!parser.parse(app.arguments()))
        return usage(parser.errorText());
    const QStringList args = parser.positionalArguments();
    const QString to = parser.value(QStringLiteral("to"));
    // The last colon splits host from port, so a host containing colons keeps them: "::1:2020"
    // gives host "::1" and port 2020.
    const qsizetype colon = to.lastIndexOf(u':');
    bool portOk = false;
    // colon > 0 requires a non-empty host, so ":2020" is refused. A missing --to gives colon -1,
    // which leaves portOk false and leads to usage.
    const uint port = colon > 0 ? to.mid(colon + 1).toUInt(&portOk) : 0;
    // No kind, a non-numeric port or a port above 65535 prints the bare summary.
    if (args.isEmpty() || !portOk || port > 65535)
        return usage();
    const QString host = to.left(colon);
    const QString &kind = args.first();
    // Both register and call use this name, "Phone1" when --device is not given.
    const QString device = parser.isSet(QStringLiteral("device")) ? parser.value(QStringLiteral("device"))
                                                                  : QStringLiteral("Phone1");

    QStringList lines;
    // Each kind checks its exact count of positional words, so "register extra" falls through to
    // the final usage branch.
    if (kind == u"register" && args.size() == 1) {
        RegistrationLine r;
        // Every registration field not given on the command line gets a fixed placeholder value.
        r.ip = parser.isSet(QStringLiteral("ip")) ? parser.value(QStringLiteral("ip"))
                                                  : QStringLiteral("192.168.0.5");
        r.port = parser.isSet(QStringLiteral("port")) ? parser.value(QStringLiteral("port"))
                                                      : QStringLiteral("5000");
        r.device = device;
        r.android = parser.isSet(QStringLiteral("android")) ? parser.value(QStringLiteral("android"))
                                                            : QStringLiteral("9");
        r.imei = parser.isSet(QStringLiteral("imei")) ? parser.value(QStringLiteral("imei"))
                                                      : QStringLiteral("358123456789012");
        // Clearing the tail is how the registration line loses its confirmation request, as the
        // --no-confirm help describes.
        if (parser.isSet(QStringLiteral("no-confirm")))
            r.tail.clear();
        lines << composeRegistration(r);
    } else if (kind == u"call" && args.size() == 1) {
        const bool in = parser.isSet(QStringLiteral("in"));
        // Passing both --in and --out makes the two flags equal, and so does passing neither;
        // either case is an error.
        if (in == parser.isSet(QStringLiteral("out")))
            return usage(QStringLiteral("a call needs --in or --out"));
        CallLine c;
        c.device = device;
        // --out makes the call outgoing and --in makes it incoming; the chosen flag's value is the
        // number.
        c.outgoing = !in;
        c.number = parser.value(in ? QStringLiteral("in") : QStringLiteral("out"));
        // Without --via the default "cellular" always maps, so the error below can only come from
        // a --via that was given.
        const auto origin = originOf(parser.isSet(QStringLiteral("via")) ? parser.value(QStringLiteral("via"))
                                                                         : QStringLiteral("cellular"));
        if (!origin)
            return usage(QStringLiteral("unknown service ") + parser.value(QStringLiteral("via")));
        c.origin = *origin;
        if (parser.isSet(QStringLiteral("text")))
            c.message = parser.value(QStringLiteral("text"));
        // Unlike register, a call gets no placeholder IMEI; the field is set only when --imei is
        // given.
        if (parser.isSet(QStringLiteral("imei")))
            c.imei = parser.value(QStringLiteral("imei"));
        lines << composeCall(c);
    } else if (kind == u"unknown" && args.size() == 1) {
        // The unknown-contact line is a fixed constant sent as a single line.
        lines << QStringView(kUnknownContact).toString();
    } else if (kind == u"raw" && args.size() > 1) {
        // Every positional word after "raw" becomes its own line, sent unchanged.
        lines = args.mid(1);
    } else {
        return usage();
    }
    // A --wait value that is not a number converts to 0. The read loop then never runs, and only
    // data already buffered is printed.
    const int wait
        = parser.isSet(QStringLiteral("wait")) ? parser.value(QStringLiteral("wait")).toInt() : 2000;

    QTcpSocket socket;
    // The clock starts only once the connection is up, so the reported times leave out the connect
    // attempt.
    QElapsedTimer clock;
    socket.connectToHost(host, static_cast<quint16>(port));
    // The 5-second connect limit is fixed and does not depend on --wait.
    if (!socket.waitForConnected(5000)) {
        std::fprintf(stderr, "celvox-phone: cannot connect to %s: %s\n", qPrintable(to),
            qPrintable(socket.errorString()));
        return NoConnection;
    }
    clock.start();
    for (const QString &line : lines) {
        // Lines go out as UTF-8, each ended by a newline.
        socket.write(line.toUtf8() + '\n');
        print(QStringLiteral("sent: ") + line);
    }
    // Pushes everything written so far to the network before the wait begins.
    socket.flush();
    // Whatever comes back, line by line, until the server closes.
    while (clock.elapsed() < wait && socket.state() == QAbstractSocket::ConnectedState) {
        // The timeout is the time left, clamped to at least 1 ms, so a deadline that has just
        // passed never hands waitForReadyRead 0 or a negative value. In Qt, -1 means wait with no
        // limit.
        if (socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, wait - clock.elapsed())))) {
            // Only complete lines are printed here; a partial line stays buffered until more data
            // arrives or the loop ends.
            while (socket.canReadLine())
                print(QStringLiteral("answer: ") + QString::fromUtf8(socket.readLine()).trimmed());
        }
    }
    // Anything left without a final newline, such as a last partial line, is printed as one
    // answer.
    const QByteArray rest = socket.readAll();
    if (!rest.isEmpty())
        print(QStringLiteral("answer: ") + QString::fromUtf8(rest).trimmed());
    // A socket that is still connected means the wait ran out; any other state means the
    // connection ended on the server's side.
    if (socket.state() == QAbstractSocket::ConnectedState) {
        print(QStringLiteral("still open after %1 ms; closing").arg(clock.elapsed()));
        socket.disconnectFromHost();
    } else {
        print(QStringLiteral("closed by the server after %1 ms").arg(clock.elapsed()));
    }
    // Success means the lines were sent, whether or not the server answered.
    return Sent;
}
