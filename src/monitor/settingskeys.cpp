/*
 * Holds the one table of stored keys and the read and write passes over it. Each entry names a
 * file, a section (null for the monitor's own), a key name, a member pointer into MonitorSettings,
 * a save step and an optional trait flag. readSettingKeys fills a MonitorSettings from the two
 * documents, falling back to a defaults object that defaultSettings builds. writeSettingKeys
 * writes only the entries of one file and one step. Fields held as two-element arrays are stored
 * once per line, under the name followed by 1 and 2.
 */
#include "settingskeys.h"

namespace tivor::monitor {

namespace {

using S = MonitorSettings;
using T = MonitorTraits;
constexpr auto Config = SettingsFile::Config;
constexpr auto Global = SettingsFile::Global;

// A field with one value per line of the pair.
template <class>
constexpr bool isPerLine = false;
// Only a two-element array counts as per-line, which matches the two lines of a pair.
template <class V>
constexpr bool isPerLine<std::array<V, 2>> = true;

QString keyName(const SettingKey &key, int line)
{
    const QString name = QString::fromLatin1(key.name);
    return line == 0 ? name : name + QString::number(line);
}

QString sectionOf(const MonitorTraits &traits, const SettingKey &key)
{
    // Entries with a fixed section such as "GLOBAL" are shared by all monitors; the others use the
    // section of this monitor's traits.
    return QString::fromLatin1(key.section ? key.section : traits.section);
}

bool has(const MonitorTraits &traits, const SettingKey &key)
{
    // An entry without a trait flag belongs to every monitor; otherwise this monitor's flag
    // decides.
    return !key.only || traits.*key.only;
}

QString text(bool value)
{
    // Booleans are stored as "1" or "0", which take reads back as integers.
    return value ? QStringLiteral("1") : QStringLiteral("0");
}
QString text(int value)
{
    return QString::number(value);
}
QString text(const QString &value)
{
    return value;
}

// A stored text as the field's type; a number that does not read is the
// default, a yes/no is yes for any non-zero number.
void take(const std::optional<QString> &stored, const QString &def, QString &into)
{
    // A stored text is taken as it is, even when empty; only a missing key gives the default.
    into = stored.value_or(def);
}
void take(const std::optional<QString> &stored, int def, int &into)
{
    // A missing key or a text that does not parse as an integer gives the default.
    into = stored ? parseProfileInteger(*stored).value_or(def) : def;
}
void take(const std::optional<QString> &stored, bool def, bool &into)
{
    // An unreadable text falls back to the default as 1 or 0, so the result equals the default;
    // "2" reads as true and "0" as false.
    into = stored ? parseProfileInteger(*stored).value_or(def ? 1 : 0) != 0 : def;
}

} // namespace

const QList<SettingKey> &settingKeys()
{
    // Built once, on the first call. Read and write walk the entries in this order. CheckTexto has
    // two entries: the step-0 one is only read, and only by monitors with text files, and the
    // step-3 one is written by all and never read.
    static const QList<SettingKey> keys = {
        // Config.ini: the sound device.
        {Config, nullptr, "DeviceName", &S::deviceName, 2},
        {Config, nullptr, "DeviceID", &S::deviceId, 2},
        {Config, nullptr, "SelectIndexDevice", &S::selectIndexDevice, 2},
        {Config, nullptr, "SelectIndexSource", &S::selectIndexSource, 2},
        // Written by "Testar" of the tests page.
        {Config, nullptr, "EdTesteDDD", &S::edTesteDdd, 0, &T::hasTestsPage},
        {Config, nullptr, "EdTesteFone", &S::edTesteFone, 0, &T::hasTestsPage},
        // ConfigGlobal.ini, the pair's section, before the links go down.
        {Global, nullptr, "BufferRecord", &S::bufferRecord, 3},
        {Global, nullptr, "LineName", &S::lineName, 3},
        {Global, nullptr, "Volume", &S::volume, 3},
        {Global, nullptr, "PEuropeu", &S::pEuropeu, 3, &T::hasEuropeanFsk},
        {Global, nullptr, "EditIPLocal", &S::editIpLocal, 3},
        // Every monitor writes its box; only the one of lines 1-2 is read.
        {Global, nullptr, "CheckTexto", &S::checkTexto, 0, &T::hasTextFiles},
        {Global, nullptr, "CheckTexto", &S::checkTexto, 3, nullptr, false},
        {Global, nullptr, "AutoVolume", &S::autoVolume, 3},
        {Global, nullptr, "CheckOffHook", &S::checkOffHook, 3},
        {Global, nullptr, "CheckAutoConfig", &S::checkAutoConfig, 3},
        {Global, nullptr, "chkIPManual", &S::chkIpManual, 3},
        {Global, nullptr, "LocalPort", &S::localPort, 3},
        {Global, nullptr, "RemotePort", &S::remotePort, 3},
        // The hide reads the boxes (storedTcpBox).
        {Global, nullptr, "TCP/IP_L", &S::tcpIp, 3, nullptr, false},
        // After the links went down.
        {Global, nullptr, "chkSameIP", &S::chkSameIp, 5},
        {Global, nullptr, "cbBitRat", &S::cbBitRat, 5},
        {Global, nullptr, "Amplificador", &S::amplificador, 5, &T::hasAmplifier},
        {Global, nullptr, "TrackBarAmp", &S::trackBarAmp, 5, &T::hasAmplifier},
        {Global, "GLOBAL", "DDDLocal", &S::dddLocal, 5},
        {Global, nullptr, "CheckAutoRec", &S::checkAutoRec, 5},
        {Global, nullptr, "CheckOffRing", &S::checkOffRing, 5},
        {Global, nullptr, "CheckOffTom", &S::checkOffTom, 5},
        {Global, nullptr, "CheckOffDial", &S::checkOffDial, 5},
        {Global, nullptr, "SpinPause", &S::spinPause, 5},
        {Global, nullptr, "SpinStop", &S::spinStop, 5},
        {Global, nullptr, "SpinMin", &S::spinMin, 5},
        {Global, nullptr, "chkTipoL", &S::chkTipo, 5},
        {Global, nullptr, "OffHook", &S::offHook, 5, &T::hasOffHookLevels},
        {Global, "VOCEL", "chkAtivarVocell", &S::chkAtivarVocell, 5, &T::hasBridgePage},
        {Global, "VXC", "chkWhats", &S::chkWhats, 5, &T::hasBridgePage},
        {Global, "VXC", "chkTelegram", &S::chkTelegram, 5, &T::hasBridgePage},
        {Global, "VXC", "chkMessenger", &S::chkMessenger, 5, &T::hasBridgePage},
        // Once the recording folders exist.
        {Global, nullptr, "EditPasta", &S::editPasta, 8},
        {Global, nullptr, "chkSendDTMF", &S::chkSendDtmf, 8},
        {Global, nullptr, "chkSendFormatado", &S::chkSendFormatado, 8},
        {Global, nullptr, "chkIndexPhone", &S::chkIndexPhone, 8},
        {Global, nullptr, "chkRing", &S::chkRing, 8},
        {Global, nullptr, "chkNumeroDiscado", &S::chkNumeroDiscado, 8},
        {Global, nullptr, "chkNameFile", &S::chkNameFile, 8},
    };
    return keys;
}

MonitorSettings defaultSettings(const MonitorTraits &traits, const QString &programFolder)
{
    // Every field not set below keeps what MonitorSettings itself initialises it to.
    MonitorSettings s;
    for (std::size_t i = 0; i < 2; ++i) {
        // The ports come from each line's absolute line number, not from its place in the pair.
        s.localPort[i] = defaultLocalPort(traits.lines[i].absoluteLine);
        s.remotePort[i] = defaultRemotePort(traits.lines[i].absoluteLine);
    }
    // The folder is joined without a separator, so it must end in "/".
    s.editPasta = programFolder + QStringLiteral("MP3/");
    // Only monitors with the tests page get sample test values; the others keep empty texts.
    if (traits.hasTestsPage) {
        s.edTesteDdd = QStringLiteral("11");
        s.edTesteFone = QStringLiteral("33334444");
    }
    return s;
}

void readSettingKeys(const MonitorTraits &traits, const ProfileDocument &config, const ProfileDocument &global,
                     const MonitorSettings &defaults, MonitorSettings &settings)
{
    for (const SettingKey &key : settingKeys()) {
        // Skipped entries leave their fields in settings untouched, so settings should start out
        // equal to defaults.
        if (!key.loaded || !has(traits, key))
            continue;
        const ProfileDocument &doc = key.file == SettingsFile::Config ? config : global;
        const QString section = sectionOf(traits, key);
        // The lambda is instantiated once for each member pointer type. into and def are the same
        // member of settings and defaults.
        std::visit(
            [&](auto member) {
                auto &into = settings.*member;
                const auto &def = defaults.*member;
                // Chosen at compile time: per-line fields read name1 and name2, each with its own
                // line's default.
                if constexpr (isPerLine<std::decay_t<decltype(into)>>) {
                    for (std::size_t i = 0; i < 2; ++i)
                        take(doc.value(section, keyName(key, static_cast<int>(i) + 1)), def[i], into[i]);
                } else {
                    take(doc.value(section, keyName(key, 0)), def, into);
                }
            },
            key.field);
    }
}

void writeSettingKeys(const MonitorTraits &traits, const MonitorSettings &settings, SettingsFile file, int step,
                      ProfileDocument &document)
{
    for (const SettingKey &key : settingKeys()) {
        // An entry with save step 0 is never written, even when step 0 is asked for. Filtering by
        // file lets the caller fill Config.ini and ConfigGlobal.ini separately at each step.
        if (key.file != file || key.saveStep != step || key.saveStep == 0 || !has(traits, key))
            continue;
        const QString section = sectionOf(traits, key);
        std::visit(
            [&](auto member) {
                const auto &value = settings.*member;
                if constexpr (isPerLine<std::decay_t<decltype(value)>>) {
                    for (std::size_t i = 0; i < 2; ++i)
                        document.setValue(section, keyName(key, static_cast<int>(i) + 1), text(value[i]));
                } else {
                    // Values go through text(), so booleans land as "1" or "0" and integers in
                    // decimal.
                    document.setValue(section, keyName(key, 0), text(value));
                }
            },
            key.field);
    }
}

} // namespace tivor::monitor
