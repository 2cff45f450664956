// What a line-pair monitor keeps in Config.ini and ConfigGlobal.ini: the
// load at its creation, the save of "Aplicar" and the removal of
// "Remover linhas". Keys carry the names of their controls; "1" and "2"
// in a key are the first and second line of the pair.
#pragma once

#include "monitortraits.h"

#include "platform/dialogs.h"
#include "platform/profilefile.h"

#include <array>
#include <functional>
#include <optional>

namespace tivor::monitor {

struct MonitorSettings {
    // Config.ini
    QString deviceName;
    int deviceId = -1;
    int selectIndexDevice = -1;
    int selectIndexSource = -1;
    int adapterPosition = -1; // "QTDLinha" - 1; for lines 1-2 "CBTipoAdp" replaces it

    // ConfigGlobal.ini, the pair's section
    int bufferRecord = 1;
    std::array<QString, 2> lineName{QStringLiteral("Linha 1"), QStringLiteral("Linha 2")};
    int volume = 25;
    std::array<QString, 2> editIpLocal;
    bool checkTexto = false;
    bool autoVolume = true;
    bool checkOffHook = false;
    bool checkAutoConfig = true;
    bool chkIpManual = false;
    std::array<int, 2> localPort{};
    std::array<int, 2> remotePort{};
    // "Ativar o envio por TCP/IP ": unticked until the window's hide reads
    // the stored boxes (storedTcpBox).
    std::array<bool, 2> tcpIp{false, false};
    std::array<bool, 2> chkSameIp{true, true};
    std::array<int, 2> cbBitRat{1, 1};
    bool checkAutoRec = false;
    bool checkOffRing = false;
    bool checkOffTom = true;
    bool checkOffDial = true;
    int spinPause = 5;
    int spinStop = 120;
    int spinMin = 15;
    std::array<bool, 2> chkTipo{false, false};
    QString editPasta; // the recording root, always ending in "/"
    bool chkSendDtmf = true;
    bool chkSendFormatado = true;
    bool chkIndexPhone = true;
    bool chkRing = true;
    bool chkNumeroDiscado = true;
    bool chkNameFile = true;
    // lines 1-2, Control-Hook adapter: "Minha linha possui FLASH ->" and
    // "SpinFlash" (ms); kept while the program runs, not stored
    bool flashEnabled = false;
    int spinFlash = 300;
    // lines 3-6
    std::array<bool, 2> pEuropeu{false, false};
    std::array<bool, 2> amplificador{false, false};
    std::array<int, 2> trackBarAmp{2, 2};
    std::array<int, 2> offHook{-55, -55};
    // lines 1-2, Config.ini: the number of the "Testes" page
    QString edTesteDdd;
    QString edTesteFone;
    // program-wide and the bridge (lines 1-2)
    QString dddLocal;
    bool chkAtivarVocell = false;
    bool chkWhats = true;
    bool chkTelegram = true;
    bool chkMessenger = true;
};

// The volume slider never goes below this position.
constexpr int kMinimumVolume = 3;

// The default ports: "382" and "651" followed by the absolute line number.
int defaultLocalPort(int absoluteLine);
int defaultRemotePort(int absoluteLine);

// A stored line name as a typed one: letters A-Z and a-z, digits and "-",
// at most 9 characters; the default "Linha 1"/"Linha 2" stands as it is,
// and a name with nothing left becomes it.
QString filterLineName(const QString &stored, int line);

// What the window's hide sets the line's TCP box to: "TCP/IP_L" + line
// (default ticked) when a port is stored for the line under "LocalPort" +
// line, else nothing (a first run leaves the lines off).
std::optional<bool> storedTcpBox(const MonitorTraits &traits, const ProfileFile &global, int line);

// Load at creation; programFolder ends with "/".
MonitorSettings loadMonitorSettings(const MonitorTraits &traits, const ProfileFile &config,
                                    const ProfileFile &global, const QString &programFolder);

// The repeater links around a save: step 4 switches off every line whose
// TCP/IP box is ticked (clearing the box), step 8 switches them on again
// on success.
struct SaveLinks {
    std::function<void(int line)> deactivate;
    std::function<void(int line)> reactivate;
};

// "Aplicar". The recording folders of both lines are created; when they
// cannot be, the error box is shown, the keys of the last step are not
// written, the TCP/IP boxes stay cleared and false is returned.
bool saveMonitorSettings(const MonitorTraits &traits, MonitorSettings &settings, ProfileFile &config,
                         ProfileFile &global, const SaveLinks &links, Dialogs &dialogs);

// "Remover linhas": the pair's sections in Config.ini, ConfigGlobal.ini and
// ConfigIP.ini.
void removeMonitorSettings(const MonitorTraits &traits, ProfileFile &config, ProfileFile &global,
                           ProfileFile &configIp, const QStringList &configIpSections);

// The folder of a line's recordings: root + "Linha" + n + "(" + name + ")".
QString lineFolder(const QString &root, int absoluteLine, const QString &lineName);

} // namespace tivor::monitor
