/*
 * Defines the category "tivor.bridge", enabled from info level up.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcBridge, "tivor.bridge", QtInfoMsg)
