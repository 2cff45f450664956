/*
 * Loads Qt's own Brazilian Portuguese qtbase catalogue from a folder and installs it into the
 * running application. On failure it logs a warning and reports false.
 */
#include "qttranslations.h"

#include "logging.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tivor {

QString qtTranslationsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool installQtTranslations(const QString &folder)
{
    // The translator is parented to the application, which owns it once it is installed. A failed
    // load deletes it right away.
    auto *translator = new QTranslator(QCoreApplication::instance());
    // The name is built from the prefix "qtbase", the separator "_" and the locale, which yields
    // qtbase_pt_BR.qm.
    if (!translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder)) {
        qCWarning(lcPlatform) << "Qt's Portuguese translations (qtbase_pt_BR.qm) are missing from" << folder
                              << "- Qt's own buttons and dialogs will show in English;"
                                 " install the package qt6-translations-l10n";
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace tivor
