/*
 * Defines the controls' logging category, enabled from info messages up.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcControls, "tivor.controls", QtInfoMsg)
