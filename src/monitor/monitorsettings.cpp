#include "monitorsettings.h"

#include "platform/folders.h"

#include <QDir>

namespace tivor::monitor {
namespace {

const QString kGlobal = QStringLiteral("GLOBAL");

QString withSlash(QString path)
{
    if (!path.endsWith(u'/') && !path.endsWith(u'\\'))
        path += u'/';
    return path;
}

QString key(const char *name, int n)
{
    return QString::fromLatin1(name) + QString::number(n);
}

} // namespace

int defaultLocalPort(int absoluteLine)
{
    return 3820 + absoluteLine;
}

int defaultRemotePort(int absoluteLine)
{
    return 6510 + absoluteLine;
}

QString lineFolder(const QString &root, int absoluteLine, const QString &lineName)
{
    return withSlash(root) + QStringLiteral("Linha%1(%2)").arg(absoluteLine).arg(lineName);
}

QString filterLineName(const QString &stored, int line)
{
    const QString standard = QStringLiteral("Linha %1").arg(line);
    if (stored == standard)
        return standard;
    QString name;
    for (const QChar c : stored) {
        if (name.size() == 9)
            break;
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')
            name += c;
    }
    return name.isEmpty() ? standard : name;
}

std::optional<bool> storedTcpBox(const MonitorTraits &traits, const ProfileFile &global, int line)
{
    const QString section = QString::fromLatin1(traits.section);
    const auto port = global.read().value(section, key("LocalPort", line));
    if (!port || parseProfileInteger(*port).value_or(0) <= 0)
        return std::nullopt;
    return global.readBool(section, QStringLiteral("TCP/IP_L%1").arg(line), true);
}

MonitorSettings loadMonitorSettings(const MonitorTraits &traits, const ProfileFile &config, const ProfileFile &global,
                                    const QString &programFolder)
{
    MonitorSettings s;
    const QString section = QString::fromLatin1(traits.section);
    const ProfileDocument c = config.read();
    const ProfileDocument g = global.read();
    auto integer = [](const ProfileDocument &doc, const QString &sec, const QString &k, int def) {
        const auto v = doc.value(sec, k);
        return v ? parseProfileInteger(*v).value_or(def) : def;
    };
    auto yes = [&](const ProfileDocument &doc, const QString &sec, const QString &k, bool def) {
        return integer(doc, sec, k, def ? 1 : 0) != 0;
    };
    auto text = [](const ProfileDocument &doc, const QString &sec, const QString &k, const QString &def) {
        return doc.value(sec, k).value_or(def);
    };

    s.deviceName = text(c, section, "DeviceName", {});
    s.deviceId = integer(c, section, "DeviceID", -1);
    s.selectIndexDevice = integer(c, section, "SelectIndexDevice", -1);
    s.selectIndexSource = integer(c, section, "SelectIndexSource", -1);
    s.adapterPosition = integer(c, section, "QTDLinha", -1) - 1;
    if (traits.hasTestsPage) {
        s.edTesteDdd = text(c, section, "EdTesteDDD", QStringLiteral("11"));
        s.edTesteFone = text(c, section, "EdTesteFone", QStringLiteral("33334444"));
    }
    if (traits.hasAdapterChoice)
        s.adapterPosition = integer(g, section, "CBTipoAdp", 1);

    s.bufferRecord = integer(g, section, "BufferRecord", 1);
    s.volume = integer(g, section, "Volume", 25);
    s.checkTexto = traits.hasAdapterChoice && yes(g, section, "CheckTexto", false);
    s.autoVolume = yes(g, section, "AutoVolume", true);
    s.checkOffHook = yes(g, section, "CheckOffHook", false);
    s.checkAutoConfig = yes(g, section, "CheckAutoConfig", true);
    s.chkIpManual = yes(g, section, "chkIPManual", false);
    for (int i = 0; i < 2; ++i) {
        const int n = i + 1;
        const int absolute = traits.lines[static_cast<std::size_t>(i)].absoluteLine;
        s.lineName[i] = filterLineName(text(g, section, key("LineName", n), {}), n);
        s.editIpLocal[i] = text(g, section, key("EditIPLocal", n), {});
        s.localPort[i] = integer(g, section, key("LocalPort", n), defaultLocalPort(absolute));
        s.remotePort[i] = integer(g, section, key("RemotePort", n), defaultRemotePort(absolute));
        s.chkSameIp[i] = yes(g, section, key("chkSameIP", n), true);
        s.cbBitRat[i] = integer(g, section, key("cbBitRat", n), 1);
        s.chkTipo[i] = yes(g, section, key("chkTipoL", n), false);
        if (traits.hasOffHookLevels) {
            s.amplificador[i] = yes(g, section, key("Amplificador", n), false);
            s.trackBarAmp[i] = integer(g, section, key("TrackBarAmp", n), 2);
            const int offHook = integer(g, section, key("OffHook", n), -55);
            s.offHook[i] = offHook >= -29 ? -55 : offHook;
            s.pEuropeu[i] = yes(g, section, key("PEuropeu", n), false);
        }
    }
    s.checkAutoRec = yes(g, section, "CheckAutoRec", false);
    s.checkOffRing = yes(g, section, "CheckOffRing", false);
    s.checkOffTom = yes(g, section, "CheckOffTom", true);
    s.checkOffDial = yes(g, section, "CheckOffDial", true);
    s.spinPause = integer(g, section, "SpinPause", 5);
    s.spinStop = integer(g, section, "SpinStop", 120);
    s.spinMin = integer(g, section, "SpinMin", 15);
    s.editPasta = withSlash(text(g, section, "EditPasta", programFolder + QStringLiteral("MP3/")));
    s.chkSendDtmf = yes(g, section, "chkSendDTMF", true);
    s.chkSendFormatado = yes(g, section, "chkSendFormatado", true);
    s.chkIndexPhone = yes(g, section, "chkIndexPhone", true);
    s.chkRing = yes(g, section, "chkRing", true);
    s.chkNumeroDiscado = yes(g, section, "chkNumeroDiscado", true);
    s.chkNameFile = yes(g, section, "chkNameFile", true);
    s.dddLocal = text(g, kGlobal, "DDDLocal", {});
    if (traits.hasBridgePage) {
        s.chkAtivarVocell = yes(g, QStringLiteral("VOCEL"), "chkAtivarVocell", false);
        s.chkWhats = yes(g, QStringLiteral("VXC"), "chkWhats", true);
        s.chkTelegram = yes(g, QStringLiteral("VXC"), "chkTelegram", true);
        s.chkMessenger = yes(g, QStringLiteral("VXC"), "chkMessenger", true);
    }
    return s;
}

bool saveMonitorSettings(const MonitorTraits &traits, MonitorSettings &s, ProfileFile &config, ProfileFile &global,
                         const SaveLinks &links, Dialogs &dialogs)
{
    const QString section = QString::fromLatin1(traits.section);
    auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    auto i = [](int v) { return QString::number(v); };

    // 1. A blank name becomes "Linha 1" or "Linha 2".
    for (int k = 0; k < 2; ++k) {
        if (s.lineName[k].trimmed().isEmpty())
            s.lineName[k] = QStringLiteral("Linha %1").arg(k + 1);
    }
    // 2. Config.ini.
    config.update([&](ProfileDocument &d) {
        d.setValue(section, u"DeviceName", s.deviceName);
        d.setValue(section, u"DeviceID", i(s.deviceId));
        d.setValue(section, u"SelectIndexDevice", i(s.selectIndexDevice));
        d.setValue(section, u"SelectIndexSource", i(s.selectIndexSource));
        d.setValue(section, u"QTDLinha", i(s.adapterPosition + 1));
    });
    // 3. The pair's section.
    global.update([&](ProfileDocument &d) {
        d.setValue(section, u"BufferRecord", i(s.bufferRecord));
        d.setValue(section, u"Volume", i(s.volume));
        if (traits.hasAdapterChoice)
            d.setValue(section, u"CBTipoAdp", i(s.adapterPosition));
        for (int k = 0; k < 2; ++k) {
            const int n = k + 1;
            const int absolute = traits.lines[static_cast<std::size_t>(k)].absoluteLine;
            d.setValue(section, key("LineName", n), s.lineName[k]);
            if (traits.hasEuropeanFsk)
                d.setValue(section, key("PEuropeu", n), b(s.pEuropeu[k]));
            d.setValue(section, key("EditIPLocal", n), s.editIpLocal[k]);
            d.setValue(section, key("LocalPort", n), i(s.localPort[k] > 0 ? s.localPort[k] : defaultLocalPort(absolute)));
            d.setValue(section, key("RemotePort", n), i(s.remotePort[k] > 0 ? s.remotePort[k] : defaultRemotePort(absolute)));
            d.setValue(section, QStringLiteral("TCP/IP_L%1").arg(n), b(s.tcpIp[k]));
        }
        d.setValue(section, u"CheckTexto", b(s.checkTexto));
        d.setValue(section, u"AutoVolume", b(s.autoVolume));
        d.setValue(section, u"CheckOffHook", b(s.checkOffHook));
        d.setValue(section, u"CheckAutoConfig", b(s.checkAutoConfig));
        d.setValue(section, u"chkIPManual", b(s.chkIpManual));
    });
    // 4. The links of the lines whose TCP/IP box is ticked go down.
    std::array<bool, 2> wasOn{};
    for (int k = 0; k < 2; ++k) {
        wasOn[k] = s.tcpIp[k];
        if (wasOn[k]) {
            s.tcpIp[k] = false;
            if (links.deactivate)
                links.deactivate(k + 1);
        }
    }
    // 5. The rest of the section, the local area code and the bridge.
    global.update([&](ProfileDocument &d) {
        for (int k = 0; k < 2; ++k) {
            const int n = k + 1;
            d.setValue(section, key("chkSameIP", n), b(s.chkSameIp[k]));
            d.setValue(section, key("cbBitRat", n), i(s.cbBitRat[k]));
            if (traits.hasAmplifier) {
                d.setValue(section, key("Amplificador", n), b(s.amplificador[k]));
                d.setValue(section, key("TrackBarAmp", n), i(s.trackBarAmp[k]));
            }
            d.setValue(section, key("chkTipoL", n), b(s.chkTipo[k]));
            if (traits.hasOffHookLevels)
                d.setValue(section, key("OffHook", n), i(s.offHook[k]));
        }
        d.setValue(kGlobal, u"DDDLocal", s.dddLocal);
        d.setValue(section, u"CheckAutoRec", b(s.checkAutoRec));
        d.setValue(section, u"CheckOffRing", b(s.checkOffRing));
        d.setValue(section, u"CheckOffTom", b(s.checkOffTom));
        d.setValue(section, u"CheckOffDial", b(s.checkOffDial));
        d.setValue(section, u"SpinPause", i(s.spinPause));
        d.setValue(section, u"SpinStop", i(s.spinStop));
        d.setValue(section, u"SpinMin", i(s.spinMin));
        if (traits.hasBridgePage) {
            d.setValue(u"VOCEL", u"chkAtivarVocell", b(s.chkAtivarVocell));
            d.setValue(u"VXC", u"chkWhats", b(s.chkWhats));
            d.setValue(u"VXC", u"chkTelegram", b(s.chkTelegram));
            d.setValue(u"VXC", u"chkMessenger", b(s.chkMessenger));
        }
    });
    // 6.-7. The recording folders.
    s.editPasta = withSlash(s.editPasta);
    bool created = true;
    for (int k = 0; k < 2; ++k) {
        const QString folder = folders::mapStoredPath(
            lineFolder(s.editPasta, traits.lines[static_cast<std::size_t>(k)].absoluteLine, s.lineName[k]));
        created = created && QDir().mkpath(folder) && QDir(folder).exists();
    }
    if (!created) {
        // 9.
        dialogs.show({QString(),
                      QStringLiteral("Não foi possível criar as pastas de gravações em ") + s.editPasta
                          + QStringLiteral("\r\nVerifique o nome digitado ou certifique-se de que o disco não esteja "
                                           "protegido contra escrita!\r\n\r\nSe a pasta indicada estiver na rede local:"
                                           "\r\nCerfifique-se de que a máquina esteja ligada e se você tem permissões "
                                           "para acessá-la."),
                      DialogIcon::Error});
        return false;
    }
    // 8.
    global.update([&](ProfileDocument &d) {
        d.setValue(section, u"EditPasta", s.editPasta);
        d.setValue(section, u"chkSendDTMF", b(s.chkSendDtmf));
        d.setValue(section, u"chkSendFormatado", b(s.chkSendFormatado));
        d.setValue(section, u"chkIndexPhone", b(s.chkIndexPhone));
        d.setValue(section, u"chkRing", b(s.chkRing));
        d.setValue(section, u"chkNumeroDiscado", b(s.chkNumeroDiscado));
        d.setValue(section, u"chkNameFile", b(s.chkNameFile));
    });
    for (int k = 0; k < 2; ++k) {
        if (wasOn[k]) {
            s.tcpIp[k] = true;
            if (links.reactivate)
                links.reactivate(k + 1);
        }
        if (s.chkSameIp[k])
            s.editIpLocal[k] = QStringLiteral("127.0.0.1");
    }
    return true;
}

void removeMonitorSettings(const MonitorTraits &traits, ProfileFile &config, ProfileFile &global, ProfileFile &configIp,
                           const QStringList &configIpSections)
{
    const QString section = QString::fromLatin1(traits.section);
    config.eraseSection(section);
    if (global.sectionExists(section))
        global.eraseSection(section);
    configIp.update([&](ProfileDocument &d) {
        for (const QString &s : configIpSections)
            d.removeSection(s);
    });
}

} // namespace tivor::monitor
