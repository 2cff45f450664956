// Windows-1252, the text encoding of the settings files and of the
// repeater datagrams. Bytes 0x80-0x9F map to the typographic characters
// of the code page; the five unassigned ones pass through as U+0081 and
// the like, so any file decodes and encodes back to the same bytes.
#pragma once

#include <QByteArray>
#include <QString>

namespace tivor {

QString fromWindows1252(QByteArrayView bytes);

// Characters outside the code page become '?'.
QByteArray toWindows1252(QStringView text);

} // namespace tivor
