#include "logging.h"

// Defines the "tivor.dispatch" category with info messages and above enabled by default and debug
// messages off.
Q_LOGGING_CATEGORY(lcDispatch, "tivor.dispatch", QtInfoMsg)
