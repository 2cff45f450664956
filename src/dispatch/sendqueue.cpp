/*
 * Holds every outgoing repeater message in one first-in, first-out queue and lets them out one at
 * a time, at least kSpacingMs apart. enqueue appends a message and calls schedule; if that source
 * already has kMaxAnswersPerSource answers waiting, it first drops the oldest one. schedule either
 * sends at once or arms the single-shot timer for the rest of the spacing. sendNext sends one
 * message, stamps lastSentMs_ and schedules again. send points the link at each recipient in turn
 * and restores its own peer afterwards. flush empties the queue without spacing until a deadline.
 */
#include "sendqueue.h"

#include "logging.h"

#include "platform/errorreports.h"
#include "platform/processcontrol.h"

#include <algorithm>
#include <optional>

namespace tivor::dispatch {

SendQueue::SendQueue(Clock &clock, QObject *parent) : QObject(parent), clock_(clock), timer_(clock.createTimer(this))
{
    timer_->setSingleShot(true);
    connect(timer_, &Timer::timeout, this, &SendQueue::sendNext);
    // Registered so that a program-wide flush can drain this queue, up to the deadline it passes.
    addFlushHook(this, [this](QDeadlineTimer deadline) { flush(deadline); });
}

void SendQueue::enqueue(repeater::TTivorRepeater *link, QList<Recipient> recipients, const QString &text,
                        const QString &source)
{
    if (!source.isEmpty()) {
        qsizetype waiting = 0;
        qsizetype oldest = -1;
        for (qsizetype i = 0; i < queue_.size(); ++i) {
            // Counts this source's waiting answers; because of the post-increment, only the first
            // match sets oldest.
            if (queue_[i].source == source && waiting++ == 0)
                oldest = i;
        }
        if (waiting >= kMaxAnswersPerSource) {
            queue_.removeAt(oldest);
            // Warns on the 1st, 1001st, 2001st and later drops, each time printing the running
            // total.
            if (dropped_++ % 1000 == 0)
                qCWarning(lcDispatch) << "requests from" << source << "come faster than they are answered:"
                                      << dropped_ << "answers dropped so far";
        }
    }
    queue_.enqueue({link, std::move(recipients), text, source});
    schedule();
}

void SendQueue::schedule()
{
    if (queue_.isEmpty() || timer_->isActive())
        return;
    const qint64 now = clock_.monotonicMs();
    // Example: with the last send at 1000 ms and now at 1010 ms, due is 1025, so the timer is
    // armed for 15 ms. With nothing sent yet, due is now.
    const qint64 due = lastSentMs_ < 0 ? now : lastSentMs_ + kSpacingMs;
    if (due <= now) {
        // sendNext schedules again, and that arms the timer for the next spacing.
        sendNext();
        return;
    }
    timer_->start(static_cast<int>(due - now));
}

void SendQueue::sendNext()
{
    if (queue_.isEmpty())
        return;
    send(queue_.dequeue());
    lastSentMs_ = clock_.monotonicMs();
    schedule();
}

void SendQueue::send(const Message &message)
{
    repeater::TTivorRepeater *link = message.link;
    // The QPointer is null once the link object has been destroyed, so such a message is dropped.
    if (!link)
        return;
    // The link sends whatever its state; its own peer comes back after.
    const QString peer = link->a3Remote_IP();
    const int peerPort = link->a4Remote_Port();
    link->SetLinkUp(false);
    link->SetLinkUp(true);
    // The other recipients still get the message; a failure goes to the
    // program's error handler once per message.
    std::optional<repeater::RepeaterError> failure;
    for (const Recipient &to : message.recipients) {
        link->setA3Remote_IP(to.address);
        link->setA4Remote_Port(to.port);
        try {
            link->SendData(message.text);
        } catch (const repeater::RepeaterError &error) {
            qCDebug(lcDispatch) << to.address << to.port << error.message();
            // Only the first error is kept for the report; later ones only reach the debug log.
            if (!failure)
                failure = error;
        }
    }
    link->setA3Remote_IP(peer);
    link->setA4Remote_Port(peerPort);
    if (failure)
        reportError(*failure);
}

bool SendQueue::isSending(const repeater::TTivorRepeater *link) const
{
    return std::any_of(queue_.cbegin(), queue_.cend(), [link](const Message &m) { return m.link == link; });
}

void SendQueue::flush(QDeadlineTimer deadline)
{
    timer_->stop();
    // No spacing applies here; whatever is left when the deadline expires stays in the queue.
    while (!queue_.isEmpty() && !deadline.hasExpired())
        send(queue_.dequeue());
    // Stamped so that a later enqueue still waits kSpacingMs after this burst.
    lastSentMs_ = clock_.monotonicMs();
}

} // namespace tivor::dispatch
