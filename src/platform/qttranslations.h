// Qt's own texts (the buttons of the question boxes, the file and folder
// dialogs) in Brazilian Portuguese, like the programs' own texts.
#pragma once

#include <QString>

namespace tivor {

// The folder where the system keeps Qt's translations.
QString qtTranslationsFolder();

// Loads Qt's Brazilian Portuguese translations from the folder and installs
// them in the running application; false, with a warning in the log, when
// they cannot be loaded.
bool installQtTranslations(const QString &folder = qtTranslationsFolder());

} // namespace tivor
