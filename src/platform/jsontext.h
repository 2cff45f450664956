// A text as a JSON string literal, quotes and escapes included, for the
// tools that print events one JSON object per line.
#pragma once

#include <QString>

namespace tivor {

QString jsonQuoted(const QString &text);

} // namespace tivor
