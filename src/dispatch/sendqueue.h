// The program's one queue of repeater messages. Messages leave in the
// order they were produced, each at least 25 ms after the previous one of
// any line (the pause the repeaters were built around; the call data block
// carries no line number, so two lines' blocks must never interleave), and
// without ever holding up the windows or the line rules. The recipients of
// a message are fixed when it is queued. Before the program ends, what is
// queued is sent at once (at most 2 s).
//
// Answers to a repeater's requests carry the address that asked: at most
// kMaxAnswersPerSource of them wait per source, the oldest dropped first,
// so a flood of requests never holds the lines' own events back.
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
    static constexpr int kMaxAnswersPerSource = 32;

    explicit SendQueue(Clock &clock, QObject *parent = nullptr);

    // source: the address whose request this message answers; empty for
    // the lines' own events, which are never dropped.
    void enqueue(repeater::TTivorRepeater *link, QList<Recipient> recipients, const QString &text,
                 const QString &source = {});
    // Answers dropped so far because their source asked too much.
    qint64 droppedAnswers() const { return dropped_; }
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
        QString source;
    };
    void schedule();
    void sendNext();
    static void send(const Message &message);

    Clock &clock_;
    Timer *timer_;
    QQueue<Message> queue_;
    qint64 lastSentMs_ = -1;
    qint64 dropped_ = 0;
};

} // namespace tivor::dispatch
