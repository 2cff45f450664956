/*
 * Resolves the folders the programs use, each returned with a trailing slash: the program folder,
 * the system folder, the help folder and a root for drive-letter paths. An environment variable
 * overrides each where one is read. Otherwise the layout decides: installed means a lib/tivorline
 * folder beside the executable's folder. mapStoredPath turns stored drive-letter and relative
 * paths into paths under these folders.
 */
#include "folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tivor::folders {
namespace {

QString withSlash(QString path)
{
    // cleanPath drops any trailing slash, so exactly one is added.
    path = QDir::cleanPath(path);
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

QString fromEnvironment(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    // A relative value is resolved against the current directory.
    return value.isEmpty() ? QString() : withSlash(QDir(value).absolutePath());
}

QString executableFolder()
{
    // applicationDirPath needs an application object; fall back to /proc.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object, the link /proc/self/exe gives the running executable.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// Installed: the plugins beside the programs' folder, under lib/.
bool isInstalled()
{
    return QFileInfo(executableFolder() + QStringLiteral("/../lib/tivorline")).isDir();
}

} // namespace

QString programFolder()
{
    if (QString env = fromEnvironment("TIVORLINE_HOME"); !env.isEmpty())
        return env;
    const QString exe = executableFolder();
    // An uninstalled program with a writable folder keeps its data beside itself. Otherwise a
    // tivorline folder under the generic data location is created and used.
    if (!isInstalled() && QFileInfo(exe).isWritable())
        return withSlash(exe);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                         + QStringLiteral("/tivorline");
    QDir().mkpath(data);
    return withSlash(data);
}

QString systemFolder()
{
    if (QString env = fromEnvironment("TIVORLINE_SYSTEM_DIR"); !env.isEmpty())
        return env;
    if (isInstalled())
        return withSlash(executableFolder() + QStringLiteral("/../lib/tivorline"));
    return withSlash(executableFolder());
}

QString helpFolder()
{
    const QString own = programFolder() + QStringLiteral("Ajuda/");
    const QString installed = executableFolder() + QStringLiteral("/../share/tivorline/Ajuda");
    // The program folder's own help is preferred; the installed copy under share is used only when
    // the own folder is missing.
    if (!QFileInfo(own).isDir() && QFileInfo(installed).isDir())
        return withSlash(installed);
    return own;
}

QString driveRoot()
{
    if (QString env = fromEnvironment("TIVORLINE_DRIVE_ROOT"); !env.isEmpty())
        return env;
    return withSlash(QDir::homePath());
}

QString mapStoredPath(const QString &stored)
{
    QString path = stored;
    path.replace(u'\\', u'/');
    // A drive-letter path goes under the drive root, e.g. "C:\MP3\a.mp3" becomes the root followed
    // by "MP3/a.mp3".
    if (path.size() >= 2 && path[0].isLetter() && path[1] == u':') {
        QString rest = path.mid(2);
        while (rest.startsWith(u'/'))
            rest.remove(0, 1);
        return driveRoot() + rest;
    }
    // Empty and relative paths go under the program folder; other absolute paths come back
    // unchanged.
    if (path.isEmpty() || QDir::isRelativePath(path))
        return programFolder() + path;
    return path;
}

} // namespace tivor::folders
