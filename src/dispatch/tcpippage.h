// The page "TCP/IP - Serviço Externo" of a monitor: per line its group
// " Linha n " (the TCP box, the same-host box, own port and address, peer
// address and port, the link's status), "Inserir IP Manulamente", the
// event switches valid for both lines, and the buttons of the address
// list and (lines 1-2) of the text files. A thin page over MonitorLinks
// and the monitor's settings.
#pragma once

#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tivor::monitor {
class TextField;
struct MonitorSettings;
struct MonitorTraits;
} // namespace tivor::monitor

namespace tivor::dispatch {

class MonitorLinks;

struct TcpIpPageActions {
    std::function<void()> edited;                     // enables "Aplicar"
    std::function<void(int line)> openAddressList;    // "Listagem de IP's para envio"
    std::function<void()> openTextFiles;              // "Configurar aquivo texto" (lines 1-2)
};

class TcpIpPage : public QWidget {
    Q_OBJECT
public:
    TcpIpPage(const monitor::MonitorTraits &traits, monitor::MonitorSettings &settings, MonitorLinks &links,
              TcpIpPageActions actions, QWidget *parent = nullptr);

    // The boxes as the settings and links hold them now.
    void refresh();

private:
    QWidget *makeLineGroup(int line);
    void bindEdit(QLineEdit *edit, monitor::TextField &field);
    void tcpClicked(int line, bool on);
    void enableLineBoxes(int line);

    const monitor::MonitorTraits &traits_;
    monitor::MonitorSettings &settings_;
    MonitorLinks &links_;
    TcpIpPageActions actions_;
    struct LineWidgets {
        QCheckBox *tcp = nullptr;
        QCheckBox *sameHost = nullptr;
        QLineEdit *ownPort = nullptr;
        QLineEdit *ownAddress = nullptr;
        QLineEdit *peerAddress = nullptr;
        QLineEdit *peerPort = nullptr;
        QLabel *status = nullptr;
    };
    std::array<LineWidgets, 2> lines_;
    QCheckBox *manualIp_ = nullptr;
};

} // namespace tivor::dispatch
