// tivor-repeater: a repeater of Tivorline's line events, and the example
// of how a program embeds the link.
//
//   tivor-repeater --line N --port LOCAL --connect HOST:PORT [--json] [--send TEXT]...
//
// Client role (the default): announces itself to Tivorline's link for
// line N, prints every event the link raises (one line each, or one JSON
// object per line with --json) and, once Tivorline confirms the link,
// sends each --send text in order (for example "L1_OPEN_CONFIG->").
//
// --host plays Tivorline's side for tests and demos: it calls the peer,
// answers an announcement with "_TIVOR_IP_INSERTED->" and
// "_TIVOR_CONNECTED_WITH_SUCESS->", then sends each --send text, 25 ms
// apart. --line, --port and --connect may be repeated for several lines.
// --exit-after MS ends the program after that time.
#include "repeater/linkevents.h"
#include "repeater/tivorrepeater.h"

#include "platform/processcontrol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using namespace tivor;
using namespace tivor::repeater;

namespace {

constexpr int kSendSpacingMs = 25;

void print(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// Sends texts one by one, kSendSpacingMs apart.
void sendPaced(TTivorRepeater *link, QStringList texts)
{
    if (texts.isEmpty())
        return;
    try {
        link->SendData(texts.takeFirst());
    } catch (const RepeaterError &error) {
        std::fprintf(stderr, "tivor-repeater: %s\n", qPrintable(error.message()));
    }
    QTimer::singleShot(kSendSpacingMs, link, [link, texts] { sendPaced(link, texts); });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A repeater of Tivorline's line events."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("line"), QStringLiteral("Line number, 1 to 6."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Own UDP port."), QStringLiteral("LOCAL")});
    parser.addOption({QStringLiteral("connect"), QStringLiteral("The peer."), QStringLiteral("HOST:PORT")});
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print events as JSON objects.")});
    parser.addOption({QStringLiteral("send"), QStringLiteral("A text to send once linked."), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("host"), QStringLiteral("Play Tivorline's side.")});
    parser.addOption({QStringLiteral("exit-after"), QStringLiteral("End after this time."), QStringLiteral("MS")});
    parser.process(app);

    const QStringList lines = parser.values(QStringLiteral("line"));
    const QStringList ports = parser.values(QStringLiteral("port"));
    const QStringList peers = parser.values(QStringLiteral("connect"));
    if (lines.isEmpty() || lines.size() != ports.size() || lines.size() != peers.size()) {
        std::fputs("tivor-repeater: give --line, --port and --connect once for each line\n", stderr);
        return 2;
    }
    const bool json = parser.isSet(QStringLiteral("json"));
    const bool host = parser.isSet(QStringLiteral("host"));
    const QStringList texts = parser.values(QStringLiteral("send"));

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int line = lines[i].toInt();
        auto *link = new TTivorRepeater(&app);
        link->setA9HostTivor(host);
        link->setA0NumberLine(line);
        try {
            link->setA5Local_Port(ports[i].toInt());
        } catch (const RepeaterError &error) {
            std::fprintf(stderr, "tivor-repeater: %s\n", qPrintable(QString(error.message()).replace("\r\n", " ")));
            return 1;
        }
        watchLinkEvents(*link, link, [json](const LinkEvent &e) { print(json ? e.toJson() : e.toText()); });

        if (host) {
            const QString l = u'L' + QString::number(link->a0NumberLine());
            QObject::connect(link, &TTivorRepeater::a7OnAllEvents, link, [link, l, texts](const QString &text) {
                if (!text.contains(l + QStringLiteral("_INSERT_IP->")))
                    return;
                // Tivorline's answer to a repeater that announces itself.
                sendPaced(link, QStringList{l + QStringLiteral("_TIVOR_IP_INSERTED->"),
                                            l + QStringLiteral("_TIVOR_CONNECTED_WITH_SUCESS->")}
                                    + texts);
            });
            const QStringList peer = peers[i].split(u':');
            link->setA3Remote_IP(peer.value(0));
            link->setA4Remote_Port(peer.value(1).toInt());
            link->setA7Calling(true);
        } else {
            QObject::connect(link, &TTivorRepeater::enabledChanged, link, [link, texts](bool enabled) {
                if (enabled)
                    sendPaced(link, texts);
            });
            link->ConnectTo(peers[i], line);
        }
    }

    if (parser.isSet(QStringLiteral("exit-after")))
        QTimer::singleShot(parser.value(QStringLiteral("exit-after")).toInt(), &app, &QCoreApplication::quit);
    EndOfSessionWatcher end;
    QObject::connect(&end, &EndOfSessionWatcher::endOfSession, &app, &QCoreApplication::quit);
    return app.exec();
}
