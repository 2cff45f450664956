// The three control plugins and their registration.
//
// td.tvx, sp.tvx and we.tvx are shared libraries in the system folder;
// each names the control classes it provides through the C function
// tivor_control_classes(). Registering a plugin (tivor-regsvr PATH /s)
// records each of its class identifiers with the plugin's path in the
// per-user registry ($XDG_CONFIG_HOME/tivorline/registry.ini, or
// TIVORLINE_REGISTRY). Creating a control looks its class up there and
// loads the plugin; a class that is not registered, or whose plugin no
// longer provides it, raises ControlNotRegistered, the error start-up
// reacts to by registering the plugins. The controls' code itself is
// built into the programs, one copy of each type.
#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace tivor::controls {

inline constexpr const char *kToneDecoderFile = "td.tvx";
inline constexpr const char *kWaveCaptureFile = "we.tvx";
inline constexpr const char *kSpectrumViewFile = "sp.tvx";

// The error of a control class that cannot be created because it is not
// registered (the platform's "class not registered").
class ControlNotRegistered : public std::runtime_error {
public:
    explicit ControlNotRegistered(const QString &classId)
        : std::runtime_error(("Classe não registrada " + classId).toStdString()), classId_(classId)
    {
    }
    const QString &classId() const { return classId_; }

private:
    QString classId_;
};

class ControlRegistry {
public:
    // The per-user registry file.
    static QString registryPath();

    // Records every class of the plugin at path; false with a message when
    // the file is not a plugin.
    static bool registerPlugin(const QString &path, QString *error);
    static bool unregisterPlugin(const QString &path, QString *error);

    // The classes a plugin file provides; empty when it is not a plugin.
    static QStringList pluginClasses(const QString &path, QString *error);

    // Throws ControlNotRegistered unless classId is registered and its
    // plugin loads and provides it.
    static void ensureCreatable(const QString &classId);
};

} // namespace tivor::controls
