// The repeater links of one line-pair monitor, in the host role: sending
// a line's message to its repeaters (SendDataIP1/SendDataIP2: this machine
// only, or every ticked address of the line's list, through the program's
// send queue) and switching a line's sending on and off (the click of its
// "Ativar o envio por TCP/IP " box).
#pragma once

#include "addresslist.h"
#include "sendqueue.h"

#include "monitor/linemonitor.h"
#include "monitor/textfield.h"
#include "platform/dialogs.h"

#include <array>
#include <functional>
#include <memory>

namespace tivor::dispatch {

// The line's boxes on the page "TCP/IP - Serviço Externo".
struct LinkBoxes {
    monitor::TextField ownPort;     // edPortLocal: "Receber pela porta local:"
    monitor::TextField ownAddress;  // EditIPLocal: "IP Local:"
    monitor::TextField peerPort;    // edPortReceive: "Porta remota"
    monitor::TextField peerAddress; // edIPRemote: "IP remoto"
};

class MonitorLinks : public QObject, public monitor::MessageSink {
    Q_OBJECT
public:
    MonitorLinks(const monitor::MonitorTraits &traits, monitor::MonitorSettings &settings, AddressList &addresses,
                 SendQueue &queue, Dialogs &dialogs, repeater::TTivorRepeater::Services linkServices,
                 QObject *parent = nullptr);

    repeater::TTivorRepeater &link(int line) { return *links_[static_cast<std::size_t>(line - 1)]; }
    // Whether the line has messages waiting in the send queue.
    bool isSending(int line) const { return queue_.isSending(links_[static_cast<std::size_t>(line - 1)].get()); }
    LinkBoxes &boxes(int line) { return boxes_[static_cast<std::size_t>(line - 1)]; }

    void SendDataIP(int line, const QString &text) override;
    // While set, what is sent answers a request from this address (the
    // send queue bounds such answers per source).
    void setAnsweredSource(const QString &source) { answeredSource_ = source; }
    // The TCP box's click: settings().tcpIp holds its state.
    void ChBoxTCPClick(int line);
    // Once a second: the machine's address into both own-address boxes;
    // when it changed, both links go down and a line with no address list
    // gets its peer as the first entry.
    void keepLocalAddress();
    // The link saw the machine's address change.
    void a9OnIPMonitor(int line);

private:
    const monitor::MonitorTraits &traits_;
    monitor::MonitorSettings &settings_;
    AddressList &addresses_;
    SendQueue &queue_;
    Dialogs &dialogs_;
    std::function<QString()> localAddress_;
    std::array<std::unique_ptr<repeater::TTivorRepeater>, 2> links_;
    std::array<LinkBoxes, 2> boxes_;
    QString answeredSource_;
};

} // namespace tivor::dispatch
