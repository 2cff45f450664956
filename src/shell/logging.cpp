/*
 * Defines tivor.shell, whose debug messages are off by default.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcShell, "tivor.shell", QtInfoMsg)
