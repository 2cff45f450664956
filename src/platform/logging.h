// Logging category of the platform stand-ins, and the form in which text
// that came from outside the program enters a log.
#pragma once

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

namespace tivor {

// Text from another program or a phone as one log line of bounded length:
// control characters become blanks, so it can neither forge log lines nor
// fill the log.
QString logLine(QString text);

} // namespace tivor
