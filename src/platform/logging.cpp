#include "logging.h"

Q_LOGGING_CATEGORY(lcPlatform, "tivor.platform", QtInfoMsg)
