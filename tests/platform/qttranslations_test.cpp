// Qt's own buttons and dialogs in Brazilian Portuguese, and a missing
// translation told in the log.
#include "platform/qttranslations.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tivor;

// First, with an empty folder, installing must fail and give exactly one warning naming the
// qt6-translations-l10n package. Then, if Qt's own files are present, installing them must make
// Qt's dialogs speak Portuguese.
TEST(QtTranslations, QtsOwnButtonsSpeakPortugueseAndAMissingFileIsLogged)
{
    QTemporaryDir empty;
    QStringList warnings;
    // A capturing lambda cannot become a QtMessageHandler, which is a plain function pointer, so
    // the handler reaches the list through this static pointer.
    static QStringList *sink = nullptr;
    sink = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg)
                sink->append(text);
        });
    EXPECT_FALSE(installQtTranslations(empty.path()));
    // The old handler is put back before the asserts, so a failing assertion never leaves the
    // capturing handler installed.
    qInstallMessageHandler(previous);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("qt6-translations-l10n")) << warnings[0].toStdString();

    if (!QFile::exists(qtTranslationsFolder() + "/qtbase_pt_BR.qm"))
        GTEST_SKIP() << "Qt's translations are not installed (scripts/setup installs them)";
    ASSERT_TRUE(installQtTranslations());
    QMessageBox box(QMessageBox::Question, "Remoção das linhas", "?", QMessageBox::Yes | QMessageBox::No);
    // remove('&') drops any mnemonic marker in a button text, so "&Sim" compares as "Sim".
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), "Sim");
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), QString::fromUtf8("Não"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), "Salvar como");
}
