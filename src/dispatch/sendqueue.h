// The program's one queue of repeater messages. Messages leave in the
// order they were produced, each at least 25 ms after the previous one of
// any line (the pause the repeaters were built around; the call data block
// carries no line number, so two lines' blocks must never interleave), and
// without ever holding up the windows or the line rules. The recipients of
// a message are fixed when it is queued. Before the program ends, what is
// queued is sent at once (at most 2 s).
#pragma once

#include "repeater/tivorrepeater.h"

#include "platform/clock.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QQueue>

namespace tivor::dispatch {

struct Recipient {
    QString address;
    int port = 0;
    bool operator==(const Recipient &) const = default;
};

class SendQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int kSpacingMs = 25;

    explicit SendQueue(Clock &clock, QObject *parent = nullptr);

    void enqueue(repeater::TTivorRepeater *link, QList<Recipient> recipients, const QString &text);
    // Sends everything queued now, until the deadline.
    void flush(QDeadlineTimer deadline);
    qsizetype pending() const { return queue_.size(); }
    // Whether the link has a message waiting to leave.
    bool isSending(const repeater::TTivorRepeater *link) const;

private:
    struct Message {
        QPointer<repeater::TTivorRepeater> link;
        QList<Recipient> recipients;
        QString text;
    };
    void schedule();
    void sendNext();
    static void send(const Message &message);

    Clock &clock_;
    Timer *timer_;
    QQueue<Message> queue_;
    qint64 lastSentMs_ = -1;
};

} // namespace tivor::dispatch
