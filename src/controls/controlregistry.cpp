/*
 * Maps control class identifiers to plugin files in the per-user registry and checks plugins
 * against that table. load() opens each plugin once and keeps its handle, and pluginClasses() asks
 * the plugin for its class list. Registering and unregistering rewrite the CLSID section for every
 * listed class. ensureCreatable() needs both the registry entry and the plugin's own list to name
 * the class.
 */
#include "controlregistry.h"

#include "logging.h"

#include "platform/profilefile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <dlfcn.h>
#include <mutex>

namespace tivor::controls {
namespace {

constexpr char16_t kSection[] = u"CLSID";

using ClassesFunction = const char *(*)();

// Plugins stay loaded for the life of the process, as controls do.
void *load(const QString &path, QString *error)
{
    // These are static and guarded by a mutex, so every caller shares one handle per file; handles
    // are never closed.
    static std::mutex lock;
    static QHash<QString, void *> loaded;
    std::lock_guard guard(lock);
    // Canonical paths let a link and its target share one handle; an empty result means the file
    // does not exist.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) {
        *error = path + QStringLiteral(": no such file");
        return nullptr;
    }
    if (void *handle = loaded.value(canonical))
        return handle;
    // RTLD_NOW makes a plugin with unresolved symbols fail here, not at a later call.
    void *handle = ::dlopen(QFile::encodeName(canonical).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *error = QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    loaded.insert(canonical, handle);
    return handle;
}

} // namespace

QString ControlRegistry::registryPath()
{
    const QString env = qEnvironmentVariable("TIVORLINE_REGISTRY");
    if (!env.isEmpty())
        return env;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/tivorline");
    QDir().mkpath(dir);
    return dir + QStringLiteral("/registry.ini");
}

QStringList ControlRegistry::pluginClasses(const QString &path, QString *error)
{
    void *handle = load(path, error);
    if (!handle)
        return {};
    auto classes = reinterpret_cast<ClassesFunction>(::dlsym(handle, "tivor_control_classes"));
    if (!classes) {
        *error = path + QStringLiteral(": not a Tivorline control plugin");
        return {};
    }
    // For example, "A B  C" gives A, B and C; the doubled space yields no empty class.
    return QString::fromLatin1(classes()).split(u' ', Qt::SkipEmptyParts);
}

bool ControlRegistry::registerPlugin(const QString &path, QString *error)
{
    const QStringList classes = pluginClasses(path, error);
    if (classes.isEmpty())
        return false;
    // The path is stored absolute, so the lookup works from any working directory.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const ProfileStatus status = ProfileFile(registryPath()).update([&](ProfileDocument &doc) {
        for (const QString &classId : classes)
            doc.setValue(kSection, classId, absolute);
    });
    if (!status.ok())
        *error = registryPath() + QStringLiteral(": ") + status.message();
    return status.ok();
}

bool ControlRegistry::unregisterPlugin(const QString &path, QString *error)
{
    const QStringList classes = pluginClasses(path, error);
    if (classes.isEmpty())
        return false;
    const ProfileStatus status = ProfileFile(registryPath()).update([&](ProfileDocument &doc) {
        for (const QString &classId : classes)
            doc.removeKey(kSection, classId);
    });
    if (!status.ok())
        *error = status.message();
    return status.ok();
}

void ControlRegistry::ensureCreatable(const QString &classId)
{
    const QString path = ProfileFile(registryPath()).readString(kSection, classId);
    QString error;
    // A class missing from the registry throws with no warning, and so does a plugin that loads
    // but does not list the class; only load or symbol errors are logged.
    if (path.isEmpty() || !pluginClasses(path, &error).contains(classId)) {
        if (!error.isEmpty())
            qCWarning(lcControls) << classId << error;
        throw ControlNotRegistered(classId);
    }
}

} // namespace tivor::controls
