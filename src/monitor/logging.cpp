/*
 * Defines the monitor's logging category, enabled from info level upwards by default.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcMonitor, "tivor.monitor", QtInfoMsg)
