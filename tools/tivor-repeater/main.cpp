// tivor-repeater: a repeater of Tivorline's line events, and the example
// of how a program embeds the link.
//
//   tivor-repeater --line N --port LOCAL --connect HOST:PORT [--json] [--send TEXT]...
//
// Client role (the default): announces itself to Tivorline's link for
// line N, prints every event the link raises (one line each, or one JSON
// object per line with --json) and, the first time Tivorline confirms the
// link, sends each --send text in order (for example "L1_OPEN_CONFIG->").
//
// --host plays Tivorline's side for tests and demos: it calls the peer and
// answers announcements as Tivorline does, "_TIVOR_IP_INSERTED->" and the
// address for a new repeater, "_TIVOR_CONNECTED_WITH_SUCESS->" for one
// already inserted; after the first success answer it sends each --send
// text. What one link sends leaves 25 ms apart. --line, --port and
// --connect may be repeated for several lines. --exit-after MS ends the
// program after that time.
#include "repeater/linkevents.h"
#include "repeater/tivorrepeater.h"

#include "platform/processcontrol.h"
#include "platform/programinfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQueue>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <limits>
#include <optional>

using namespace tivor;
using namespace tivor::repeater;

namespace {

// The minimum gap between two texts one link sends, in milliseconds.
constexpr int kSendSpacingMs = 25;

ProgramHelp programHelp()
{
    return {
        QStringLiteral("tivor-repeater"),
        {QStringLiteral("tivor-repeater --line N --port LOCAL --connect HOST:PORT [--json] [--send TEXT]... "
                        "[--exit-after MS]"),
         QStringLiteral("tivor-repeater --host --line N --port LOCAL --connect HOST:PORT [--send TEXT]...")},
        QStringLiteral("A repeater of Tivorline's line events. It announces itself to the link of line N, prints\n"
                       "every event the link raises and, the first time Tivorline confirms the link, sends each\n"
                       "--send text. With --host it plays Tivorline's side. --line, --port and --connect may be\n"
                       "repeated for several lines."),
        {{QStringLiteral("--line N"), QStringLiteral("Tivorline's line, 1 to 6.")},
         {QStringLiteral("--port LOCAL"), QStringLiteral("Own UDP port, 0 to 65535 (0: any free port).")},
         {QStringLiteral("--connect HOST:PORT"), QStringLiteral("The peer: Tivorline's link of the line.")},
         {QStringLiteral("--json"), QStringLiteral("Print each event as a JSON object.")},
         {QStringLiteral("--send TEXT"), QStringLiteral("A text to send once the link is confirmed, 25 ms apart.")},
         {QStringLiteral("--host"), QStringLiteral("Play Tivorline's side (answer announcements).")},
         {QStringLiteral("--exit-after MS"), QStringLiteral("End after this many milliseconds.")}},
        QStringLiteral("tivor-repeater --line 1 --port 6511 --connect 127.0.0.1:3821 --json\n"
                       "{\"event\": \"a6OnRing\", \"Line\": \"1\", \"RingCount\": 1}"),
        QStringLiteral("0 ended (by --exit-after or a signal), 1 the port is in use, 2 bad usage."),
    };
}

// Flushes after every line so a program reading through a pipe sees each event as soon as it is
// raised.
void print(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// Returns 2 so that callers can write return usage(...) and exit with the bad-usage status.
int usage(const QString &why)
{
    std::fprintf(stderr, "tivor-repeater: %s\n", qPrintable(why));
    return 2;
}

// A whole decimal number within [low, high].
std::optional<qint64> number(const QString &text, qint64 low, qint64 high)
{
    // The text is trimmed first, so " 7 " parses while "7x" or an empty text fails; both bounds
    // are inclusive.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

// What a link sends, one text each 25 ms, in order.
class PacedSender : public QObject {
public:
    // Parented to the link, so it is destroyed with it.
    explicit PacedSender(TTivorRepeater *link) : QObject(link), link_(link)
    {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &PacedSender::sendNext);
    }

    // Queues the texts in order. If the timer is running, its pending sendNext drains the queue.
    // Otherwise the first text goes now when nothing has been sent yet or 25 ms have passed, else
    // the timer waits the rest: last send 10 ms ago gives a 15 ms wait.
    void send(const QStringList &texts)
    {
        for (const QString &text : texts)
            queue_.enqueue(text);
        if (timer_.isActive() || queue_.isEmpty())
            return;
        const qint64 since = lastSent_.isValid() ? lastSent_.elapsed() : kSendSpacingMs;
        if (since >= kSendSpacingMs)
            sendNext();
        else
            timer_.start(static_cast<int>(kSendSpacingMs - since));
    }

private:
    // Sends one text. A send that throws is reported and the text dropped, but lastSent_ restarts
    // anyway, so the next text still keeps the 25 ms gap; the timer is rearmed while texts remain.
    void sendNext()
    {
        if (queue_.isEmpty())
            return;
        try {
            link_->SendData(queue_.dequeue());
        } catch (const RepeaterError &error) {
            std::fprintf(stderr, "tivor-repeater: %s\n", qPrintable(error.message()));
        }
        lastSent_.start();
        if (!queue_.isEmpty())
            timer_.start(kSendSpacingMs);
    }

    TTivorRepeater *link_;
    QTimer timer_;
    // Invalid until the first send, which send treats as a full spacing already elapsed.
    QElapsedTimer lastSent_;
    QQueue<QString> queue_;
};

} // namespace

// Every argument is checked before any link is created, so bad usage exits 2 with no socket
// opened. Then each line gets its own link, event printer and paced sender, and the event loop
// runs until --exit-after or the end of the session.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (answersHelpOrVersion(app.arguments(), programHelp()))
        return 0;
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("line"), QStringLiteral("Line number, 1 to 6."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Own UDP port, 0 to 65535 (0: any)."), QStringLiteral("LOCAL")});
    parser.addOption({QStringLiteral("connect"), QStringLiteral("The peer."), QStringLiteral("HOST:PORT")});
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print events as JSON objects.")});
    parser.addOption({QStringLiteral("send"), QStringLiteral("A text to send once linked."), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("host"), QStringLiteral("Play Tivorline's side.")});
    parser.addOption({QStringLiteral("exit-after"), QStringLiteral("End after this many milliseconds."), QStringLiteral("MS")});
    // Unknown options and options lacking their value are bad usage.
    if (!parser.parse(app.arguments()))
        return usage(parser.errorText() + QStringLiteral(" (see --help)"));

    const QStringList lines = parser.values(QStringLiteral("line"));
    const QStringList ports = parser.values(QStringLiteral("port"));
    const QStringList peers = parser.values(QStringLiteral("connect"));
    // The i-th --line, --port and --connect describe the same line, so all three counts must
    // match.
    if (lines.isEmpty() || lines.size() != ports.size() || lines.size() != peers.size())
        return usage(QStringLiteral("give --line, --port and --connect once for each line"));
    std::optional<qint64> exitAfter;
    if (parser.isSet(QStringLiteral("exit-after"))) {
        const QString text = parser.value(QStringLiteral("exit-after"));
        // Capped at int's maximum because the value ends up in a QTimer interval, which is an int.
        exitAfter = number(text, 0, std::numeric_limits<int>::max());
        if (!exitAfter)
            return usage(QStringLiteral("--exit-after \"%1\": give milliseconds from 0 to %2")
                             .arg(text)
                             .arg(std::numeric_limits<int>::max()));
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!number(lines[i], 1, 6))
            return usage(QStringLiteral("--line \"%1\": give a line from 1 to 6").arg(lines[i]));
        if (!number(ports[i], 0, 65535))
            return usage(QStringLiteral("--port \"%1\": give a port from 0 to 65535").arg(ports[i]));
        // Splitting on ':' requires exactly one colon, so a host part that itself contains colons
        // is rejected.
        const QStringList peer = peers[i].split(u':');
        if (peer.size() != 2 || peer[0].trimmed().isEmpty() || !number(peer[1], 1, 65535))
            return usage(QStringLiteral("--connect \"%1\": give HOST:PORT with a port from 1 to 65535").arg(peers[i]));
    }
    const bool json = parser.isSet(QStringLiteral("json"));
    const bool host = parser.isSet(QStringLiteral("host"));
    const QStringList texts = parser.values(QStringLiteral("send"));

    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Already validated above, so toInt cannot fail here.
        const int line = lines[i].trimmed().toInt();
        // Owned by app, so it lives until the program ends.
        auto *link = new TTivorRepeater(&app);
        link->setA9HostTivor(host);
        link->setA0NumberLine(line);
        // Binding the local port may throw; that exits 1, and the message's CRLFs become spaces to
        // keep it on one line.
        try {
            link->setA5Local_Port(ports[i].trimmed().toInt());
        } catch (const RepeaterError &error) {
            std::fprintf(stderr, "tivor-repeater: %s\n", qPrintable(QString(error.message()).replace("\r\n", " ")));
            return 1;
        }
        watchLinkEvents(*link, link, [json](const LinkEvent &e) { print(json ? e.toJson() : e.toText()); });
        auto *sender = new PacedSender(link);

        if (host) {
            const QString l = u'L' + QString::number(line);
            // Tivorline's answer to a repeater that announces itself: the
            // first announcement of an address inserts it, the next ones
            // confirm the link.
            auto inserted = std::make_shared<QSet<QString>>();
            // Held in shared pointers because the lambda is copied into the connection and its
            // state must persist between events.
            auto sentTexts = std::make_shared<bool>(false);
            QObject::connect(link, &TTivorRepeater::a7OnAllEvents, link,
                             [sender, l, texts, inserted, sentTexts](const QString &text) {
                                 const QString tag = l + QStringLiteral("_INSERT_IP->");
                                 const qsizetype at = text.indexOf(tag);
                                 if (at < 0)
                                     return;
                                 const QString address = text.mid(at + tag.size()).trimmed();
                                 // The first announcement from an address is answered with the
                                 // inserted reply; each later one with the success reply.
                                 if (!inserted->contains(address)) {
                                     inserted->insert(address);
                                     sender->send({l + QStringLiteral("_TIVOR_IP_INSERTED->") + address});
                                     return;
                                 }
                                 sender->send({l + QStringLiteral("_TIVOR_CONNECTED_WITH_SUCESS->")});
                                 // The --send texts go once, after the first success reply, queued
                                 // behind it so the spacing holds.
                                 if (!*sentTexts) {
                                     *sentTexts = true;
                                     sender->send(texts);
                                 }
                             });
            // The peer string was validated above, so both parts exist.
            const QStringList peer = peers[i].split(u':');
            link->setA3Remote_IP(peer.value(0).trimmed());
            link->setA4Remote_Port(peer.value(1).trimmed().toInt());
            // On the host side the link calls the peer.
            link->setA7Calling(true);
        } else {
            auto sentTexts = std::make_shared<bool>(false);
            // In the client role, texts go out the first time the link becomes enabled; later
            // enable changes send nothing.
            QObject::connect(link, &TTivorRepeater::enabledChanged, link, [sender, texts, sentTexts](bool enabled) {
                if (!enabled || *sentTexts)
                    return;
                *sentTexts = true;
                sender->send(texts);
            });
            link->ConnectTo(peers[i], line);
        }
    }

    // An --exit-after of 0 quits as soon as the event loop starts.
    if (exitAfter)
        QTimer::singleShot(static_cast<int>(*exitAfter), &app, &QCoreApplication::quit);
    // Ending the session quits with status 0, the same as --exit-after.
    EndOfSessionWatcher end;
    QObject::connect(&end, &EndOfSessionWatcher::endOfSession, &app, &QCoreApplication::quit);
    return app.exec();
}
