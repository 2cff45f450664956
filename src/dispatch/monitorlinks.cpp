#include "monitorlinks.h"

#include "logging.h"

#include "platform/localaddress.h"

namespace tivor::dispatch {

MonitorLinks::MonitorLinks(const monitor::MonitorTraits &traits, monitor::MonitorSettings &settings,
                           AddressList &addresses, SendQueue &queue, Dialogs &dialogs,
                           repeater::TTivorRepeater::Services linkServices, QObject *parent)
    : QObject(parent),
      traits_(traits),
      settings_(settings),
      addresses_(addresses),
      queue_(queue),
      dialogs_(dialogs),
      localAddress_(linkServices.localAddress ? linkServices.localAddress : localIPv4Address)
{
    for (int i = 0; i < 2; ++i) {
        links_[static_cast<std::size_t>(i)] = std::make_unique<repeater::TTivorRepeater>(linkServices, this);
        // A monitor's links serve its lines: host links from the start, so
        // a line never switched on does not act as a repeater would
        // (answer pings, rebind on a removal, report address changes).
        links_[static_cast<std::size_t>(i)]->setA9HostTivor(true);
        LinkBoxes &b = boxes_[static_cast<std::size_t>(i)];
        b.ownPort.setText(QString::number(settings_.localPort[static_cast<std::size_t>(i)]));
        b.ownAddress.setText(settings_.editIpLocal[static_cast<std::size_t>(i)]);
        b.peerPort.setText(QString::number(settings_.remotePort[static_cast<std::size_t>(i)]));
        if (settings_.chkSameIp[static_cast<std::size_t>(i)])
            b.peerAddress.setText(QStringLiteral("127.0.0.1"));
        connect(links_[static_cast<std::size_t>(i)].get(), &repeater::TTivorRepeater::a9OnIPMonitor, this,
                [this, i] { a9OnIPMonitor(i + 1); });
    }
    // An own address never stored shows at once what the line would use:
    // 127.0.0.1 on a same-host line (as a click of its box and a save
    // write), else the address the network has now (the heartbeat that
    // keeps it runs only while capture does).
    for (std::size_t i = 0; i < 2; ++i) {
        if (boxes_[i].ownAddress.text().isEmpty()) {
            settings_.editIpLocal[i] = settings_.chkSameIp[i] ? QStringLiteral("127.0.0.1") : localAddress_();
            boxes_[i].ownAddress.setText(settings_.editIpLocal[i]);
        }
    }
}

void MonitorLinks::SendDataIP(int line, const QString &text)
{
    repeater::TTivorRepeater &l = link(line);
    if (settings_.chkSameIp[static_cast<std::size_t>(line - 1)]) {
        l.setA3Remote_IP(QStringLiteral("127.0.0.1"));
        queue_.enqueue(&l, {{QStringLiteral("127.0.0.1"), l.a4Remote_Port()}}, text, answeredSource_);
        return;
    }
    const int absolute = traits_.lines[static_cast<std::size_t>(line - 1)].absoluteLine;
    const QList<Recipient> recipients = addresses_.recipients(absolute);
    if (!recipients.isEmpty()) {
        // The peer boxes show the last address of the list.
        boxes(line).peerPort.setText(QString::number(recipients.last().port));
        boxes(line).peerAddress.setText(recipients.last().address);
    }
    queue_.enqueue(&l, recipients, text, answeredSource_);
}

void MonitorLinks::ChBoxTCPClick(int line)
{
    const std::size_t i = static_cast<std::size_t>(line - 1);
    const int absolute = traits_.lines[i].absoluteLine;
    LinkBoxes &b = boxes_[i];
    repeater::TTivorRepeater &l = link(line);
    const QString peerKey = b.peerAddress.text() + u':' + b.peerPort.text();
    if (!settings_.tcpIp[i]) {
        if (addresses_.exists(absolute))
            addresses_.remove(absolute, peerKey);
        return;
    }
    if (b.ownPort.text() == u"0" || b.ownAddress.text() == u"0") {
        settings_.tcpIp[i] = false;
        ChBoxTCPClick(line);
        dialogs_.show({QStringLiteral("Erro na configuração"),
                       QStringLiteral("A portas de envio e recebimento não podem ser \"Zero\".\r\nReveja suas "
                                      "configurações na tela \" Serviço Externo via IP\""),
                       DialogIcon::Error});
        return;
    }
    l.setA9HostTivor(true);
    const int peerPort = parseProfileInteger(b.peerPort.text()).value_or(0);
    if (!b.peerAddress.text().trimmed().isEmpty() && peerPort > 0) {
        addresses_.set(absolute, peerKey, true);
        // The last address a line was switched on with (read by nothing).
        ProfileFile &ini = addresses_.file();
        const QString section = QStringLiteral("REPEATER_LINHA_%1").arg(absolute);
        ini.update([&](ProfileDocument &d) {
            d.setValue(section, b.peerAddress.text(), b.peerPort.text());
            d.setValue(section, u"Tivor-IP", b.ownAddress.text());
            d.setValue(section, u"Tivor-PORTA", b.ownPort.text());
        });
    }
    const int ownPort = parseProfileInteger(b.ownPort.text()).value_or(0);
    if (ownPort != l.a5Local_Port()) {
        // A port in use raises "#3815", which the master window handles.
        l.setA5Local_Port(ownPort);
    }
    l.setA4Remote_Port(peerPort);
    if (!l.LinkUp())
        l.ConnectTo(b.peerAddress.text(), absolute);
}

void MonitorLinks::keepLocalAddress()
{
    // The same-host box of the first line decides for both.
    if (settings_.chkSameIp[0] || settings_.chkIpManual)
        return;
    const QString local = localAddress_();
    if (local == boxes_[0].ownAddress.text() && local == boxes_[1].ownAddress.text())
        return;
    for (std::size_t i = 0; i < 2; ++i) {
        boxes_[i].ownAddress.setText(local);
        settings_.editIpLocal[i] = local;
    }
    if (link(1).LinkUp() || link(2).LinkUp()) {
        link(1).SetLinkUp(false);
        link(2).SetLinkUp(false);
    }
    for (std::size_t i = 0; i < 2; ++i) {
        const int absolute = traits_.lines[i].absoluteLine;
        const LinkBoxes &b = boxes_[i];
        if (!addresses_.entries(absolute).isEmpty())
            continue;
        if (!b.peerAddress.text().trimmed().isEmpty() && parseProfileInteger(b.peerPort.text()).value_or(0) > 0)
            addresses_.set(absolute, b.peerAddress.text() + u':' + b.peerPort.text(), true);
    }
}

void MonitorLinks::a9OnIPMonitor(int line)
{
    const std::size_t i = static_cast<std::size_t>(line - 1);
    if (settings_.deviceName.isEmpty())
        return;
    if (settings_.chkSameIp[i]) {
        boxes_[i].ownAddress.setText(QStringLiteral("127.0.0.1"));
        boxes_[i].peerAddress.setText(QStringLiteral("127.0.0.1"));
    }
    // Ticking the box runs its handler when the box changes.
    const bool wasTicked = settings_.tcpIp[i];
    settings_.tcpIp[i] = true;
    if (!wasTicked || traits_.addressChangeRerunsTcpClick)
        ChBoxTCPClick(line);
}

} // namespace tivor::dispatch
