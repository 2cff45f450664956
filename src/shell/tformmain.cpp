/*
 * Opens the three settings files in the program folder and reads the system description, once,
 * when constructed.
 */
#include "tformmain.h"

#include "platform/folders.h"

namespace tivor::shell {

TFormMain::TFormMain()
    : config(folders::programFolder() + QStringLiteral("Config.ini")),
      configGlobal(folders::programFolder() + QStringLiteral("ConfigGlobal.ini")),
      configIp(folders::programFolder() + QStringLiteral("ConfigIP.ini")),
      os_(WindowsVersion()),
      programFolder_(folders::programFolder())
{
}

} // namespace tivor::shell
