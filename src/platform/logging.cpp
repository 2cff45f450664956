/*
 * Defines the platform log category, which shows info and above by default, and flattens outside
 * text into one line of at most 515 characters.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcPlatform, "tivor.platform", QtInfoMsg)

namespace tivor {

QString logLine(QString text)
{
    constexpr qsizetype kMaxLogged = 512;
    if (text.size() > kMaxLogged) {
        text.truncate(kMaxLogged);
        text += QStringLiteral("...");
    }
    for (QChar &c : text) {
        if (c.unicode() < u' ' || c.unicode() == 0x7f)
            c = u' ';
    }
    return text;
}

} // namespace tivor
