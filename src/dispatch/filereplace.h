// Replacing a file's contents so a reader never sees it empty or half
// written: a temporary file beside it, then a rename over it. A symbolic
// link is followed (the link stays, its target gets the new contents) and
// the file's mode is kept. Where that cannot work (the folder is not
// writable, the target is not a regular file) the file is overwritten in
// place instead.
#pragma once

#include <QByteArray>
#include <QString>

namespace tivor {

bool replaceFileContents(const QString &path, const QByteArray &contents, QString *error = nullptr);

} // namespace tivor
