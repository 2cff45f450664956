/*
 * Recording log category; debug messages are off unless enabled.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcRecording, "tivor.recording", QtInfoMsg)
