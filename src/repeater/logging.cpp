/*
 * Defines lcRepeater; only info and above are logged unless rules enable debug.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcRepeater, "tivor.repeater", QtInfoMsg)
