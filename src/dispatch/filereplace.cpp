/*
 * Writes a byte array to a path. Symbolic links are followed to the final target. The target is
 * then replaced through a temporary file and rename (QSaveFile), or it is truncated and written in
 * place when it exists but is not a regular file or its folder is not writable. Failures return
 * false, with the reason in the optional error string.
 */
#include "filereplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tivor {
namespace {

// Where the bytes must go: the end of a chain of links, even when that
// target does not exist yet.
QString resolveLinks(const QString &path)
{
    QString target = path;
    // At most 16 hops, so a loop of links ends. An empty link target stops the walk at the link
    // itself.
    for (int hops = 0; hops < 16 && QFileInfo(target).isSymLink(); ++hops) {
        const QString next = QFileInfo(target).symLinkTarget();
        if (next.isEmpty())
            break;
        target = next;
    }
    return target;
}

bool writeInPlace(const QString &path, const QByteArray &contents, QString *error)
{
    QFile file(path);
    // Writing fewer bytes than contents holds counts as a failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

bool replaceFileContents(const QString &path, const QByteArray &contents, QString *error)
{
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no file name");
        return false;
    }
    const QString target = resolveLinks(path);
    const QFileInfo info(target);
    // An existing non-regular target, such as a FIFO or device, would be replaced by a plain file
    // if renamed over, so it is written in place.
    const bool special = info.exists() && !info.isFile();
    if (special || !QFileInfo(info.absolutePath()).isWritable())
        return writeInPlace(target, contents, error);

    QSaveFile file(target);
    // commit() is what moves the temporary file over the target. If any step fails before it, the
    // QSaveFile is dropped uncommitted and the target is not touched.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace tivor
