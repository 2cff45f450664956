// The "Celvox" page of the first monitor's window and its origin panel:
// the stored switches at creation, a switch click enabling "Aplicar" and
// saved by it, the panel's text and its one picture. TIVOR_SCREENSHOT_DIR=DIR
// saves the page with a WhatsApp origin there as a PNG.
#include "monitor/linemonitor.h"
#include "monitor/monitorwindow.h"

#include "monitorworld.h"
#include "support/qtprinters.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tivor;
using namespace tivor::monitor;

namespace {

// Fixture that joins a gtest test with MonitorWorld, whose services(), global, config and dialogs
// members the tests read and write. Each test builds its own monitor and window from them.
class Page : public ::testing::Test, public test::MonitorWorld {
protected:
    // Builds a LineMonitor for the given pair from the world's services, with no parent object.
    // The caller owns it through the returned pointer, so it outlives the window built on it in
    // each test.
    std::unique_ptr<LineMonitor> make(int pair = 0)
    {
        MonitorServices services = this->services();
        return std::make_unique<LineMonitor>(pair, services, nullptr);
    }
    // Finds a descendant widget by object name and type. It returns null when none matches, so the
    // tests compare with nullptr or assert before dereferencing.
    template <typename T> static T *child(const QWidget &window, const char *name)
    {
        return window.findChild<T *>(QLatin1String(name));
    }

};

TEST_F(Page, OnlyTheFirstMonitorHasTheCelvoxPage)
{
    // Pairs other than the default 0 must build a window with neither the page's tab sheet nor its
    // toolbar button. The pair is streamed into each failure message to show which one failed.
    for (int pair : {1, 2}) {
        auto monitor = make(pair);
        MonitorWindow window(*monitor, {}, {});
        EXPECT_EQ(child<QWidget>(window, "TabSheet2"), nullptr) << pair;
        EXPECT_EQ(child<QToolButton>(window, "Celvox"), nullptr) << pair;
    }
}

TEST_F(Page, TheStoredSwitchesShowAndAClickIsSavedByAplicar)
{
    // The stored key is spelled with a double l, while the checkbox's object name has one. Both
    // spellings are used exactly as they stand.
    global.writeBool(u"VOCEL", u"chkAtivarVocell", true);
    // Only WhatsApp is written as off. The Telegram key is left unwritten, so its box is expected
    // to show ticked by default.
    global.writeBool(u"VXC", u"chkWhats", false);
    auto monitor = make();
    MonitorWindow window(*monitor, {}, {});
    auto *ativar = child<QCheckBox>(window, "chkAtivarVocel");
    ASSERT_NE(ativar, nullptr);
    EXPECT_EQ(ativar->text(), "Sempre ativar Celvox (Bina para celular e redes sociais)");
    EXPECT_TRUE(ativar->isChecked());
    auto *group = child<QGroupBox>(window, "grupoRedes");
    EXPECT_EQ(group->title(), " Habilitar para as seguintes redes sociais  ");
    // The group's enabled state follows the master switch, as the later click that turns the
    // switch off shows.
    EXPECT_TRUE(group->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(window, "chkWhats")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(window, "chkTelegram")->isChecked());
    EXPECT_EQ(child<QCheckBox>(window, "chkMessenger")->text(), "Messenger / FaceBook");
    auto *config = child<QPushButton>(window, "btConfigVocel");
    EXPECT_EQ(config->text(), QString::fromUtf8("Configurações do Vocel"));
    EXPECT_FALSE(config->isEnabled());

    // Apply starts disabled, because filling the window from stored values must not count as a
    // change.
    ASSERT_FALSE(window.applyButton()->isEnabled());
    child<QCheckBox>(window, "chkTelegram")->click();
    EXPECT_TRUE(window.applyButton()->isEnabled());
    // The click updates the monitor's in-memory settings at once. The profile still reads true
    // with a default of true, so nothing has been written yet.
    EXPECT_FALSE(monitor->settings().chkTelegram);
    EXPECT_TRUE(global.readBool(u"VXC", u"chkTelegram", true)); // not before "Aplicar"
    // Saving writes booleans as the strings "0" and "1": Telegram is now "0", WhatsApp stays "0"
    // and the master switch is "1".
    ASSERT_TRUE(saveMonitorSettings(monitor->traits(), monitor->settings(), this->config, global, {}, dialogs));
    EXPECT_EQ(global.readString(u"VXC", u"chkTelegram"), "0");
    EXPECT_EQ(global.readString(u"VXC", u"chkWhats"), "0");
    EXPECT_EQ(global.readString(u"VOCEL", u"chkAtivarVocell"), "1");

    // Switched off (no Celvox to end, none to start): the services follow.
    ativar->click();
    // Unticking the master switch clears the setting and disables the whole group. With no Celvox
    // running, turning it off raises no dialog.
    EXPECT_FALSE(monitor->settings().chkAtivarVocell);
    EXPECT_FALSE(group->isEnabled());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(Page, TheOriginPanelShowsTheTextAndOnePicture)
{
    // The adapter type is stored before make(), so the monitor built next reads it.
    global.writeString(u"LINHAS_1e2", u"CBTipoAdp", u"1");
    auto monitor = make();
    MonitorWindow window(*monitor, {}, {});
    // The window is sized and shown because QWidget::isVisible() is false for any child of a
    // hidden window. Without this step every origin picture would look hidden.
    window.resize(900, 640);
    window.show();
    // Clicking the toolbar button brings up the page. The origin panel starts with the text "...".
    child<QToolButton>(window, "Celvox")->click();
    auto *panel = child<QLabel>(window, "PanelORIGEM");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), "...");
    const char *const images[] = {"ImageWHATSAPP", "ImageTELEGRAM", "ImageMESSENGER", "ImageCELULAR"};
    // Collects the names of the visible origin pictures in the fixed order of the images list.
    // Comparing it with a one-element list therefore checks that exactly that picture is up.
    auto shown = [&] {
        QStringList visible;
        for (const char *name : images) {
            if (child<QLabel>(window, name)->isVisible())
                visible << name;
        }
        return visible;
    };
    EXPECT_TRUE(shown().isEmpty());
    BridgeIntake &intake = *monitor->bridge();
    intake.edVXC.setText("11987654321");
    // The number goes into edVXC first, then the origin text is offered. The panel shows the text
    // verbatim and only the first picture appears.
    intake.offerOrigin("WHATSAPP - (Voz)");
    EXPECT_EQ(panel->text(), "WHATSAPP - (Voz)");
    EXPECT_EQ(shown(), QStringList{"ImageWHATSAPP"});
    if (const QByteArray folder = qgetenv("TIVOR_SCREENSHOT_DIR"); !folder.isEmpty())
        window.grab().save(QString::fromLocal8Bit(folder) + "/TFormA-celvox.png");
    // A FACEBOOK origin shows the messenger picture. The MESSENGER text itself, as the next
    // expectations record, shows none.
    intake.offerOrigin("FACEBOOK - (Voz)");
    EXPECT_EQ(shown(), QStringList{"ImageMESSENGER"});
    intake.offerOrigin("MESSENGER - (Voz)");
    EXPECT_EQ(panel->text(), "MESSENGER - (Voz)");
    EXPECT_TRUE(shown().isEmpty());
    // The origin comes from the window bus: shown as it is, never as markup.
    intake.offerOrigin("CELULAR <img src=\"/etc/passwd\">");
    EXPECT_EQ(panel->text(), "CELULAR <img src=\"/etc/passwd\">");
    EXPECT_EQ(panel->textFormat(), Qt::PlainText);
    window.hide();
    // Once the window is hidden, the intake reports that no page refresh is running.
    EXPECT_FALSE(intake.pageRefreshing());
}

} // namespace
