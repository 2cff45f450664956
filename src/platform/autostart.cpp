/*
 * Manages one desktop autostart entry for a program. entryPath places it in the autostart folder
 * under the generic config location. isEnabled reads the entry from disk, and setEnabled writes it
 * or deletes it. Apart from the four strings given at construction there is no state: each call
 * works on the file as it is on disk at that moment.
 */
#include "autostart.h"

#include "logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace tivor {

Autostart::Autostart(QString name, QString title, QString comment, QString command)
    : name_(std::move(name)), title_(std::move(title)), comment_(std::move(comment)), command_(std::move(command))
{
}

QString Autostart::entryPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/")
           + name_ + QStringLiteral(".desktop");
}

bool Autostart::isEnabled() const
{
    QFile entry(entryPath());
    // A missing or unreadable entry counts as off.
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QList<QByteArray> lines = entry.readAll().split('\n');
    // Lines are compared whole and exactly, so "Hidden = true" written with spaces is not seen as
    // hidden.
    return !lines.contains("Hidden=true") && !lines.contains("X-GNOME-Autostart-enabled=false");
}

bool Autostart::setEnabled(bool enabled)
{
    const QString path = entryPath();
    if (!enabled) {
        // An entry that is already absent counts as switched off and returns true.
        if (QFile::exists(path) && !QFile::remove(path)) {
            qCWarning(lcPlatform) << "cannot remove" << path;
            return false;
        }
        return true;
    }
    // The result of mkpath is not checked; a folder that cannot be made shows up as a failed open
    // below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Exec quotes the path, as the desktop entry format asks for blanks.
    // Inside the quotes a backslash, double quote, backquote and dollar
    // are escaped by a backslash, which the value's own escaping doubles;
    // a percent sign is doubled.
    QString exec;
    for (QChar c : command_) {
        // For example a$b is written as a\\$b; the value's unescaping turns that into a\$b, and
        // the Exec quoting turns it back into a$b.
        if (c == u'\\')
            exec += QStringLiteral("\\\\\\\\");
        else if (c == u'"' || c == u'`' || c == u'$')
            exec += QStringLiteral("\\\\") + c;
        else if (c == u'%')
            exec += QStringLiteral("%%");
        else
            exec += c;
    }
    // Passing all four strings to one arg call fills %1 to %4 in a single pass, so a "%1" inside
    // the title or command is not substituted again. The entry name doubles as the icon name.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Comment=%2\n"
                                        "Exec=\"%3\"\n"
                                        "Icon=%4\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(title_, comment_, exec, name_);
    // QSaveFile writes to a temporary file that commit renames into place, so a failed write
    // leaves any previous entry as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        qCWarning(lcPlatform) << "cannot write" << path << file.errorString();
        return false;
    }
    return true;
}

} // namespace tivor
