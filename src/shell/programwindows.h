// The program's windows over the running program: the three monitors'
// windows (each with its page "TCP/IP - Serviço Externo"), the address
// list, the private list and the text files. Created hidden at start, in
// the order of the program's forms; the master window shows a monitor's
// window on request, modal where it can be.
#pragma once

#include <QObject>

#include <array>
#include <memory>

namespace tivor::monitor {
class MonitorWindow;
}
namespace tivor::dispatch {
class TcpIpPage;
class TFormAvancIP;
class TFormConfigTexto;
class TFormPrivate;
} // namespace tivor::dispatch

namespace tivor::shell {

class TivorlineApp;

struct WindowOptions {
    bool testButton = false;  // "/TD"
    bool diagnostics = false; // "-D"
};

class ProgramWindows : public QObject {
    Q_OBJECT
public:
    ProgramWindows(TivorlineApp &app, WindowOptions options, QObject *parent = nullptr);
    ~ProgramWindows() override;

    monitor::MonitorWindow &monitorWindow(int pair) { return *monitors_[static_cast<std::size_t>(pair)]; }
    dispatch::TFormAvancIP &addressWindow() { return *addresses_; }
    dispatch::TFormPrivate &privateWindow() { return *private_; }
    dispatch::TFormConfigTexto &textFilesWindow() { return *textFiles_; }

    // "Linhas 1 e 2" and the others: the monitor on its audio page.
    void openMonitor(int pair);

private:
    void openAddressList(int pair, int line);

    TivorlineApp &app_;
    std::unique_ptr<dispatch::TFormAvancIP> addresses_;
    std::array<std::unique_ptr<monitor::MonitorWindow>, 3> monitors_;
    std::array<dispatch::TcpIpPage *, 3> tcpIpPages_{};
    std::unique_ptr<dispatch::TFormPrivate> private_;
    std::unique_ptr<dispatch::TFormConfigTexto> textFiles_;
    bool firstUsePromptShown_ = false;
};

} // namespace tivor::shell
