/*
 * Loads, saves and removes a monitor's settings in its profile files, and derives per-line
 * defaults: ports offset from a base by absolute line, and a recording folder named from the line
 * number and name. Loading starts from defaults, overlays the keys of both files, then sanitises
 * the adapter position, line names and off-hook levels. Saving writes in numbered stages, takes
 * ticked TCP/IP links down around the later writes and creates the recording folders; if a folder
 * cannot be made it shows an error and returns false.
 */
#include "monitorsettings.h"

#include "settingskeys.h"

#include "platform/folders.h"

#include <QDir>

namespace tivor::monitor {
namespace {

QString withSlash(QString path)
{
    // Adds '/' only when neither separator ends the path; an empty path becomes "/".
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
    // The standard name passes as it is, despite its space; otherwise only ASCII letters, digits
    // and '-' are kept, up to 9 of them, e.g. "Sala 2/B" becomes "Sala2B". If nothing is kept, the
    // standard name is used.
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
    // A port entry that is missing, not an integer or not above 0 yields nullopt; otherwise the
    // stored box is read, defaulting to ticked.
    if (!port || parseProfileInteger(*port).value_or(0) <= 0)
        return std::nullopt;
    return global.readBool(section, QStringLiteral("TCP/IP_L%1").arg(line), true);
}

MonitorSettings loadMonitorSettings(const MonitorTraits &traits, const ProfileFile &config, const ProfileFile &global,
                                    const QString &programFolder)
{
    const QString section = QString::fromLatin1(traits.section);
    const ProfileDocument c = config.read();
    const ProfileDocument g = global.read();
    MonitorSettings s = defaultSettings(traits, programFolder);
    readSettingKeys(traits, c, g, MonitorSettings(s), s);
    auto integer = [&section](const ProfileDocument &doc, const char *k, int def) {
        const auto v = doc.value(section, QString::fromLatin1(k));
        return v ? parseProfileInteger(*v).value_or(def) : def;
    };
    // The adapter: "QTDLinha" is its position + 1; on lines 1-2 "CBTipoAdp"
    // overrides it.
    s.adapterPosition = integer(c, "QTDLinha", -1) - 1;
    if (traits.hasAdapterChoice)
        s.adapterPosition = integer(g, "CBTipoAdp", 1);
    for (int i = 0; i < 2; ++i) {
        s.lineName[i] = filterLineName(s.lineName[i], i + 1);
        // Off-hook levels of -29 or above fall back to -55.
        if (s.offHook[i] >= -29)
            s.offHook[i] = -55;
    }
    s.editPasta = withSlash(s.editPasta);
    return s;
}

bool saveMonitorSettings(const MonitorTraits &traits, MonitorSettings &s, ProfileFile &config, ProfileFile &global,
                         const SaveLinks &links, Dialogs &dialogs)
{
    const QString section = QString::fromLatin1(traits.section);
    const MonitorSettings defaults = defaultSettings(traits, {});

    // 1. A blank name becomes "Linha 1" or "Linha 2"; a port that is not
    // above 0 is the default one.
    for (std::size_t k = 0; k < 2; ++k) {
        if (s.lineName[k].trimmed().isEmpty())
            s.lineName[k] = defaults.lineName[k];
        if (s.localPort[k] <= 0)
            s.localPort[k] = defaults.localPort[k];
        if (s.remotePort[k] <= 0)
            s.remotePort[k] = defaults.remotePort[k];
    }
    // 2. Config.ini.
    config.update([&](ProfileDocument &d) {
        writeSettingKeys(traits, s, SettingsFile::Config, 2, d);
        d.setValue(section, u"QTDLinha", QString::number(s.adapterPosition + 1));
    });
    // 3. The pair's section.
    global.update([&](ProfileDocument &d) {
        writeSettingKeys(traits, s, SettingsFile::Global, 3, d);
        if (traits.hasAdapterChoice)
            d.setValue(section, u"CBTipoAdp", QString::number(s.adapterPosition));
    });
    // 4. The links of the lines whose TCP/IP box is ticked go down.
    std::array<bool, 2> wasOn{};
    for (int k = 0; k < 2; ++k) {
        // Remembers which links were ticked so that step 8 can restore them.
        wasOn[k] = s.tcpIp[k];
        if (wasOn[k]) {
            s.tcpIp[k] = false;
            if (links.deactivate)
                links.deactivate(k + 1);
        }
    }
    // 5. The rest of the section, the local area code and the bridge.
    global.update([&](ProfileDocument &d) { writeSettingKeys(traits, s, SettingsFile::Global, 5, d); });
    // 6.-7. The recording folders.
    s.editPasta = withSlash(s.editPasta);
    bool created = true;
    for (int k = 0; k < 2; ++k) {
        const QString folder = folders::mapStoredPath(
            lineFolder(s.editPasta, traits.lines[static_cast<std::size_t>(k)].absoluteLine, s.lineName[k]));
        // created stays true only if every folder is made and exists; once it is false,
        // short-circuit skips the remaining mkpath calls.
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
    global.update([&](ProfileDocument &d) { writeSettingKeys(traits, s, SettingsFile::Global, 8, d); });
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
    // The section is always erased from the config file, from the global file only if it exists
    // there, and every listed ConfigIP section is removed in one update.
    config.eraseSection(section);
    if (global.sectionExists(section))
        global.eraseSection(section);
    configIp.update([&](ProfileDocument &d) {
        for (const QString &s : configIpSections)
            d.removeSection(s);
    });
}

} // namespace tivor::monitor
