/*
 * Takes the text events of a monitor's two repeater links, drops those from untrusted sources, and
 * turns tagged requests into pending flags that a timer tick runs later. onMessage records
 * per-line requests (recording, address insert or remove, status) and program-wide ones (settings,
 * start, stop, exit, icon), then starts the timer. Each TimerCMDTimer tick runs one kind of
 * request in fixed priority and clears every program-wide flag. Per-line flags that did not run
 * stay set until a later message starts the timer again.
 */
#include "remotecommands.h"

#include "logging.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>

#include <algorithm>

namespace tivor::dispatch {

namespace {

// "a.b.c.d:port" with every number in range.
bool isAddressAndPort(const QString &text)
{
    // The whole string must match: four dot-separated groups of 1 to 3 digits, a colon and 1 to 5
    // digits.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3}):(\\d{1,5})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i) {
        if (m.capturedView(i).toInt() > 255)
            return false;
    }
    const int port = m.capturedView(5).toInt();
    return port >= 1 && port <= 65535;
}

} // namespace

bool isTrustedCommandSource(const QString &source, const ProfileFile &global)
{
    if (source.isEmpty())
        return true; // the link's own events
    // Cheapest first: loopback needs neither the settings file nor the
    // interfaces.
    const QHostAddress from(source);
    if (from.isLoopback())
        return true;
    // AcceptCommandsFrom set to "any", in any letter case, accepts every source.
    if (global.readString(u"GLOBAL", u"AcceptCommandsFrom").compare(u"any", Qt::CaseInsensitive) == 0)
        return true;
    // An IPv4-mapped IPv6 source converts to its IPv4 form, so it can be tested against the IPv4
    // subnets below.
    const QHostAddress v4(from.toIPv4Address());
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        if (!(i.flags() & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &e : i.addressEntries()) {
            // Only IPv4 entries of interfaces that are up are used. A prefix length of 0 is
            // skipped because it would contain every address.
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && e.prefixLength() > 0
                && v4.isInSubnet(e.ip(), e.prefixLength()))
                return true;
        }
    }
    return false;
}

std::function<bool(const QString &source)> trustedSources(const ProfileFile &global)
{
    // The function keeps a reference to global, which must outlive it.
    return [&global](const QString &source) { return isTrustedCommandSource(source, global); };
}

RemoteCommands::RemoteCommands(const monitor::MonitorTraits &traits, monitor::MonitorSettings &settings,
                               MonitorLinks &links, AddressList &addresses, ProfileFile &global, Clock &clock,
                               CommandActions actions, QObject *parent)
    : QObject(parent),
      traits_(traits),
      settings_(settings),
      links_(links),
      addresses_(addresses),
      global_(global),
      actions_(std::move(actions)),
      timer_(clock.createTimer(this))
{
    timer_->setInterval(traits.commandTimerMs);
    // Each timeout runs the pending requests; the tick stops the timer itself.
    connect(timer_, &Timer::timeout, this, &RemoteCommands::TimerCMDTimer);
    for (int line = 1; line <= 2; ++line) {
        connect(&links_.link(line), &repeater::TTivorRepeater::a7OnAllEvents, this,
                [this, line](const QString &text) {
                    // With this trait set, requests that arrive while the line still has queued
                    // sends are dropped, not deferred.
                    if (traits_.ignoresRequestsWhileSending && links_.isSending(line))
                        return;
                    const QString &source = links_.link(line).eventSource();
                    if (isTrustedCommandSource(source, global_)) {
                        // messageSource_ is set only for the length of onMessage, so takeAddress
                        // can record who asked.
                        messageSource_ = source;
                        onMessage(line, text);
                        messageSource_.clear();
                    } else if (refusedSources_.size() < 64 && !refusedSources_.contains(source)) {
                        refusedSources_.insert(source);
                        qCWarning(lcDispatch) << "requests from" << source
                                              << "ignored: not this machine's network (GLOBAL/AcceptCommandsFrom=any "
                                                 "in ConfigGlobal.ini accepts them)";
                    }
                });
    }
}

QString RemoteCommands::prefix(int line) const
{
    // Example: a line whose absoluteLine is 3 gives "L3_".
    return QStringLiteral("L%1_").arg(traits_.lines[static_cast<std::size_t>(line - 1)].absoluteLine);
}

void RemoteCommands::onMessage(int line, const QString &text)
{
    LinePending &p = lines_[static_cast<std::size_t>(line - 1)];
    const QString l = prefix(line);
    const auto payload = [&text] { return text.mid(text.indexOf(u"->") + 2); };
    bool pending = false;
    // Only "a.b.c.d:port": anything else would write lines of its own
    // into the address list.
    const auto takeAddress = [&](const QString &tag) {
        const QString rest = text.mid(text.indexOf(tag) + tag.size());
        if (!isAddressAndPort(rest))
            return false;
        const qsizetype colon = rest.indexOf(u':');
        p.address = colon < 0 ? rest : rest.left(colon + 1);
        p.source = messageSource_;
        p.port = colon < 0 ? 0 : parseProfileInteger(QStringView(rest).sliced(colon + 1)).value_or(0);
        return true;
    };

    if (text.contains(l + QStringLiteral("APP_PLUGED->")))
        p.status.setText(QStringLiteral("Plugado: ") + payload());
    // START_REC and STOP_REC are matched without the line prefix.
    if (text.contains(QStringLiteral("START_REC->"))) {
        p.fileName.setText(payload());
        p.startRec = pending = true;
    }
    if (text.contains(QStringLiteral("STOP_REC->")))
        p.stopRec = pending = true;
    const QString insertTag = l + QStringLiteral("INSERT_IP->");
    const QString removeTag = l + QStringLiteral("REMOVE_IP->");
    // An insert tag wins over a remove tag in the same text. The program-wide commands are looked
    // at only when neither tag is present and the window is not visible; a missing windowVisible
    // callback counts as not visible.
    if (text.contains(insertTag)) {
        if (takeAddress(insertTag))
            p.insert = pending = true;
    } else if (text.contains(removeTag)) {
        if (takeAddress(removeTag)) {
            p.status.setText(QStringLiteral("Desconectado"));
            p.remove = pending = true;
        }
    } else if (!(actions_.windowVisible && actions_.windowVisible())) {
        if (text.contains(l + QStringLiteral("OPEN_CONFIG->")))
            openSettings_ = pending = true;
        else if (text.contains(l + QStringLiteral("START_DEVICE->")))
            start_ = pending = true;
        else if (text.contains(l + QStringLiteral("STOP_DEVICE->")))
            stop_ = pending = true;
        else if (text.contains(QStringLiteral("_STOP_APP->")))
            exit_ = pending = true;
    }
    if (text.contains(l + QStringLiteral("ICON_VISIBLE->"))) {
        (payload().startsWith(u'1') ? iconOn_ : iconOff_) = true;
        pending = true;
    }
    // A running timer is left as it is, so requests arriving before the tick join that same tick.
    if (pending && !timer_->isActive())
        timer_->start();
}

void RemoteCommands::TimerCMDTimer()
{
    // Stopped first, so each start gives one tick.
    timer_->stop();
    auto run = [](const std::function<void()> &f) {
        if (f)
            f();
    };
    // Each return ends the tick after the first kind of request found, in this order: settings,
    // start, stop, exit, then the per-line steps, then the icon.
    [&] {
        if (openSettings_)
            return run(actions_.openSettings);
        if (start_)
            return run(actions_.start);
        if (stop_)
            return run(actions_.stop);
        if (exit_)
            return run(actions_.exit);
        // Steps 5, 6 and 7 each run whole: both lines in one tick.
        bool ran = false;
        for (int line = 1; line <= 2; ++line) {
            LinePending &p = lines_[static_cast<std::size_t>(line - 1)];
            if (p.startRec) {
                p.startRec = false;
                ran = true;
                if (actions_.startRecording)
                    actions_.startRecording(line, p.fileName.text());
            }
        }
        if (ran)
            return;
        for (int line = 1; line <= 2; ++line) {
            LinePending &p = lines_[static_cast<std::size_t>(line - 1)];
            if (p.stopRec) {
                p.stopRec = false;
                ran = true;
                p.fileName.clear();
                if (actions_.stopRecording)
                    actions_.stopRecording(line);
            }
        }
        if (ran)
            return;
        for (int line = 1; line <= 2; ++line) {
            LinePending &p = lines_[static_cast<std::size_t>(line - 1)];
            const int absolute = traits_.lines[static_cast<std::size_t>(line - 1)].absoluteLine;
            if (p.remove) {
                p.remove = false;
                ran = true;
                // The key is rebuilt as "a.b.c.d:" plus the port, the same form the list stores.
                const QString key = p.address + QString::number(p.port);
                // Queued to the list as it stands: the removed repeater hears it.
                links_.setAnsweredSource(p.source);
                // The notice goes through the requester as answered source, which is cleared again
                // right after so later sends are not counted against it.
                links_.SendDataIP(line, prefix(line) + QStringLiteral("TIVOR_IP_REMOVED->") + key);
                links_.setAnsweredSource({});
                // If a remove and an insert wait for the same line, the remove runs first and
                // clears the shared address below, so that insert is skipped.
                if (addresses_.exists(absolute))
                    addresses_.remove(absolute, key);
                p.address.clear();
            }
            if (p.insert) {
                p.insert = false;
                ran = true;
                if (!p.address.trimmed().isEmpty()) {
                    links_.setAnsweredSource(p.source);
                    insertAddress(line, p.address + QString::number(p.port));
                    links_.setAnsweredSource({});
                }
                p.address.clear();
            }
        }
        if (ran)
            return;
        if (iconOn_ || iconOff_) {
            // The monitor of lines 1-2 shows the tray icon on request; the
            // others only save ConfigGlobal.ini, which every write does.
            if (iconOn_ && traits_.iconRequestShowsIcon) {
                // Only a monitor whose traits allow it stores IconVisible and shows the icon.
                global_.writeBool(u"GLOBAL", u"IconVisible", true);
                run(actions_.showIcon);
            }
            // A request to hide the icon has no effect beyond being cleared.
            iconOff_ = false;
        }
    }();
    // These are dropped whether they ran or not.
    openSettings_ = start_ = stop_ = exit_ = iconOn_ = false;
}

void RemoteCommands::insertAddress(int line, const QString &address)
{
    const int absolute = traits_.lines[static_cast<std::size_t>(line - 1)].absoluteLine;
    QStringList known;
    for (const AddressEntry &e : addresses_.entries(absolute))
        known.append(e.key);
    known.removeDuplicates();
    // A new address is refused once the list holds kMaxAddressesPerLine distinct keys. The warning
    // is logged on the 1st, 101st, 201st refusal and so on, since the count is tested before it is
    // incremented.
    if (!known.contains(address) && known.size() >= kMaxAddressesPerLine) {
        // A full list is not grown: no answer, so the repeater reports
        // that it is not served.
        if (refusedInserts_++ % 100 == 0)
            qCWarning(lcDispatch).noquote() << QStringLiteral("the address list of line %1 is full (%2 repeaters): %3 "
                                                              "not inserted (%4 refused so far)")
                                                   .arg(absolute)
                                                   .arg(kMaxAddressesPerLine)
                                                   .arg(address)
                                                   .arg(refusedInserts_);
        return;
    }
    // A new address is added ticked and announced as inserted. One already known is only told that
    // it is connected.
    if (!known.contains(address)) {
        addresses_.set(absolute, address, true);
        links_.SendDataIP(line, prefix(line) + QStringLiteral("TIVOR_IP_INSERTED->") + address);
    } else {
        links_.SendDataIP(line, prefix(line) + QStringLiteral("TIVOR_CONNECTED_WITH_SUCESS->"));
    }
    // Both lines' setup blocks are sent after every accepted insert.
    if (actions_.sendSetupBlock) {
        actions_.sendSetupBlock(1);
        actions_.sendSetupBlock(2);
    }
    // The line's TCP state is set on and both lines' states are stored in the monitor's section.
    // The box handler then runs, so the link switches on with the updated list.
    settings_.tcpIp[static_cast<std::size_t>(line - 1)] = true;
    const QString section = QString::fromLatin1(traits_.section);
    global_.update([&](ProfileDocument &d) {
        d.setValue(section, u"TCP/IP_L1", settings_.tcpIp[0] ? u"1" : u"0");
        d.setValue(section, u"TCP/IP_L2", settings_.tcpIp[1] ? u"1" : u"0");
    });
    links_.ChBoxTCPClick(line);
}

} // namespace tivor::dispatch
