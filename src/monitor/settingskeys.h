// The keys a line-pair monitor keeps in Config.ini and ConfigGlobal.ini,
// in one table: where each lives, which field of MonitorSettings it holds,
// which monitors have it and at which step of "Aplicar" it is written. The
// load and the save both walk this table.
#pragma once

#include "monitorsettings.h"

#include <QList>

#include <array>
#include <variant>

namespace tivor::monitor {

enum class SettingsFile { Config, Global };

// The field a key holds; the per-line ones hold one value per line of the
// pair, under the key's name followed by 1 or 2.
using SettingField = std::variant<QString MonitorSettings::*, int MonitorSettings::*, bool MonitorSettings::*,
                                  std::array<QString, 2> MonitorSettings::*, std::array<int, 2> MonitorSettings::*,
                                  std::array<bool, 2> MonitorSettings::*>;

struct SettingKey {
    SettingsFile file;
    const char *section; // nullptr: the pair's own section
    const char *name;
    SettingField field;
    int saveStep;                           // the step of "Aplicar" that writes it (2, 3, 5, 8); 0: not there
    bool MonitorTraits::*only = nullptr;    // the monitors that have the key; nullptr: all three
    bool loaded = true;                     // false: written, never read back
};

const QList<SettingKey> &settingKeys();

// The values of a monitor with nothing stored.
MonitorSettings defaultSettings(const MonitorTraits &traits, const QString &programFolder);

// Every key of the table that the monitor has, read with the default of
// defaults; the fields of the keys it does not have keep those defaults.
void readSettingKeys(const MonitorTraits &traits, const ProfileDocument &config, const ProfileDocument &global,
                     const MonitorSettings &defaults, MonitorSettings &settings);

// The keys of one save step, written into the document of their file.
void writeSettingKeys(const MonitorTraits &traits, const MonitorSettings &settings, SettingsFile file, int step,
                      ProfileDocument &document);

} // namespace tivor::monitor
