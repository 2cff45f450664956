// The windows over the models: the two pages and their captions, the
// origin picture shown alone, the settings page's boxes feeding the model,
// hiding instead of closing, the tray menu, and the launcher's one second
// on the screen. TIVOR_SCREENSHOT_DIR=DIR saves both pages.
#include "celvoxfixture.h"

#include "bridge/tformcelvoxmaster.h"
#include "bridge/windows/celvoxtray.h"
#include "bridge/windows/celvoxwindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace tivor;
using namespace tivor::test;
using namespace tivor::bridge;

namespace {

class CelvoxWindowTest : public CelvoxFixture {
protected:
    // The window takes the form by reference; as a member of the derived fixture it is destroyed
    // before the base's members, so the form outlives it.
    void SetUp() override
    {
        create();
        window = std::make_unique<CelvoxWindow>(*form);
    }

    // Looks a widget up by object name and records a failure when it is missing, but still returns
    // null in that case.
    template <typename T> T *child(const char *name)
    {
        T *found = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QString box(const char *name) { return child<QLineEdit>(name)->text(); }

    void saveShot(const QString &file)
    {
        // A screenshot is written only when TIVOR_SCREENSHOT_DIR is set and not empty.
        if (const QByteArray folder = qgetenv("TIVOR_SCREENSHOT_DIR"); !folder.isEmpty())
            window->grab().save(QString::fromLocal8Bit(folder) + "/" + file);
    }

    std::unique_ptr<CelvoxWindow> window;
};

TEST_F(CelvoxWindowTest, PagesShowTheCallAndItsOriginPictureAlone)
{
    window->show();
    EXPECT_EQ(window->windowTitle(), "Celvox");
    QTabWidget &pages = window->PageControl1();
    ASSERT_EQ(pages.count(), 2);
    EXPECT_EQ(pages.tabText(0), "Dados recebidos");
    EXPECT_EQ(pages.tabText(1), "Configurações ");
    EXPECT_EQ(pages.currentIndex(), 0);

    const char *pictures[]
        = { "ImageWhats", "ImageFace", "ImageINSTA", "ImageMESSEGER", "ImageTELEGRAM", "ImageCELULAR" };
    // All six origin pictures are hidden before any call. The first call below has no origin, and
    // only ImageWhats may remain visible after the second, so a picture shown for the first must
    // be hidden again.
    for (const char *name : pictures)
        EXPECT_FALSE(child<QLabel>(name)->isVisible()) << name;
    EXPECT_EQ(child<QLabel>("labORIGEM")->text(), "...");

    form->handleLine("%Phone1=<<1133334444");
    form->handleLine("%Phone1=WHATSAPP<<11987654321");
    for (const char *name : pictures)
        EXPECT_EQ(child<QLabel>(name)->isVisible(), QByteArray(name) == "ImageWhats") << name;
    EXPECT_EQ(child<QLabel>("labORIGEM")->text(), "WHATSAPP - (Voz)");
    EXPECT_EQ(box("EditDispositivo"), "Phone1");
    EXPECT_EQ(box("EditDDDLocal"), "11");
    EXPECT_EQ(box("EditFONE"), "987654321");
    EXPECT_EQ(box("EditFoneFormat"), "11987654321");
    // The memo widget holds one line per entry of the model's log.
    EXPECT_EQ(child<QPlainTextEdit>("MemoLog")->toPlainText().split('\n').size(), form->MemoLog().size());
    EXPECT_TRUE(child<QPlainTextEdit>("MemoLog")->toPlainText().contains("Tipo da chamada: RECEBIDA"));
    saveShot("TfrmCelvox-dados.png");

    // Limpar clears the widgets as well as the model: the memo, the pictures and the boxes.
    child<QPushButton>("Limpar")->click();
    EXPECT_TRUE(child<QPlainTextEdit>("MemoLog")->toPlainText().isEmpty());
    EXPECT_FALSE(child<QLabel>("ImageWhats")->isVisible());
    EXPECT_EQ(box("EditFONE"), "");
}

TEST_F(CelvoxWindowTest, EveryCaptionOfBothPages)
{
    QStringList labels;
    // Labels showing a picture are left out; findChildren ignores visibility, so captions on the
    // hidden second page are gathered too.
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (label->pixmap().isNull())
            labels << label->text();
    for (const char *caption : { "LOG:", "CANAL:", "Canal:", "DDD", "Fone", "DDD + Fone formatado", "Porta TCP:",
             "IP deste computador:", "Classe da janela", "Título da janela", "Classe da caixa de texto" })
        EXPECT_TRUE(labels.contains(QString::fromUtf8(caption))) << caption;
    QStringList buttons;
    for (const QPushButton *button : window->findChildren<QPushButton *>())
        buttons << button->text();
    // Sorted so that the order of the buttons on screen does not matter.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList { "Limpar", "Mudar porta", "Ok", "Salvar", "Testar" }));
}

TEST_F(CelvoxWindowTest, OriginFromThePhoneIsShownAsPlainText)
{
    window->show();
    // The phone chooses this text: markup in it is shown, not obeyed.
    const QString origin = "<h1>WHATSAPP</h1>";
    form->handleLine("%Phone1=" + origin + "<<11987654321");
    auto *label = child<QLabel>("labORIGEM");
    ASSERT_EQ(label->text(), origin + " - (Voz)");
    // A label forced to plain text, with the same font and text, must give the same size hint; a
    // difference would mean the markup had been rendered.
    QLabel plain;
    plain.setFont(label->font());
    plain.setTextFormat(Qt::PlainText);
    plain.setText(label->text());
    EXPECT_EQ(label->sizeHint(), plain.sizeHint());
}

TEST_F(CelvoxWindowTest, SettingsPageFeedsTheModel)
{
    window->show();
    window->PageControl1().setCurrentIndex(1);
    // Each box shows the model's value, and every edit below goes straight into the model.
    // selectAll before keyClicks makes the typing replace the box's text.
    EXPECT_EQ(box("EditPortLocal"), "0");
    EXPECT_EQ(box("Edit1"), "2");
    EXPECT_EQ(box("EditIPLocal"), "127.0.0.1");
    EXPECT_EQ(box("EditClasseJan"), "TfrmVocel");
    EXPECT_EQ(box("EditTituloJan"), "frmVocel");
    EXPECT_EQ(box("EditClasseEdit"), "TEdit");
    EXPECT_EQ(box("EditExemplo"), "11987654321:WHATSAPP");
    auto *chk = child<QCheckBox>("chkIncluiOrigem");
    EXPECT_TRUE(chk->isChecked());
    EXPECT_EQ(chk->text(), "Incluir a origem da chamada junto com o número enviado,  exemplo:");
    EXPECT_EQ(child<QGroupBox>("GroupEnvio")->title(), "  Enviar usando SendMessage(WM_SETTEXT) ");
    saveShot("TfrmCelvox-configuracoes.png");

    chk->click();
    EXPECT_EQ(box("EditExemplo"), "11987654321");
    EXPECT_FALSE(form->delivery().incluiOrigem);
    auto *classe = child<QLineEdit>("EditClasseJan");
    classe->selectAll();
    QTest::keyClicks(classe, "TMeuApp");
    EXPECT_EQ(form->delivery().classeJan, "TMeuApp");
    child<QPushButton>("Salvar")->click();
    EXPECT_EQ(ProfileFile(settingsPath()).readString(u"CELVOX", u"EditClasseJan"), "TMeuApp");
    // The title box still holds "frmVocel", so that is the window that has to be running for
    // Testar to reach it.
    targets.run("TMeuApp", "frmVocel");
    child<QPushButton>("Testar")->click();
    EXPECT_EQ(targets.sent, QStringList { "TMeuApp/frmVocel/TEdit: 11987654321" });

    auto *port = child<QLineEdit>("EditPortLocal");
    port->selectAll();
    // Typing "0" and clicking Mudar porta makes the server listen again, on a port different from
    // the one it had before.
    QTest::keyClicks(port, "0");
    const quint16 before = form->server().port();
    child<QPushButton>("Mudar porta")->click();
    EXPECT_TRUE(form->server().isListening());
    EXPECT_NE(form->server().port(), before);
}

TEST_F(CelvoxWindowTest, OkAndCloseHideTheWindowAndShowingClearsIt)
{
    window->show();
    form->handleLine("%Phone1=<<1133334444");
    // Ok hides the window; showing it again clears the log; close() is refused and the window
    // stays hidden.
    child<QPushButton>("Ok")->click();
    EXPECT_FALSE(window->isVisible());
    window->show();
    EXPECT_TRUE(form->MemoLog().isEmpty());
    EXPECT_FALSE(window->close()); // refused: hidden instead
    EXPECT_FALSE(window->isVisible());
}

TEST(CelvoxLauncher, ShowsTheMainWindowForOneSecondAndObeysItsButtons)
{
    FakeClock clock;
    // The launcher publishes two children, "abrir" and "sair". FormShow asks for the main window,
    // hides it at exactly 1000 ms on the fake clock and never again; "abrir" shows it again and
    // "sair" asks to quit.
    PublishedWindow published("TFormCelvoxMaster", "CelvoxMaster");
    TFormCelvoxMaster master(published, clock);
    ASSERT_EQ(published.children().size(), 2u);
    EXPECT_EQ(published.children()[0]->text(), "abrir");
    EXPECT_EQ(published.children()[1]->text(), "sair");
    QSignalSpy shown(&master, &TFormCelvoxMaster::showMainRequested);
    QSignalSpy hidden(&master, &TFormCelvoxMaster::hideMainRequested);
    QSignalSpy quit(&master, &TFormCelvoxMaster::quitRequested);
    master.FormShow();
    EXPECT_EQ(shown.size(), 1);
    clock.advance(999);
    EXPECT_EQ(hidden.size(), 0);
    clock.advance(1);
    EXPECT_EQ(hidden.size(), 1);
    clock.advance(5000);
    EXPECT_EQ(hidden.size(), 1);
    published.children()[0]->click();
    EXPECT_EQ(shown.size(), 2);
    published.children()[1]->click();
    EXPECT_EQ(quit.size(), 1);
}

TEST_F(CelvoxWindowTest, TrayMenuOpensAndEnds)
{
    PublishedWindow published("TFormCelvoxMaster", "CelvoxMaster");
    TFormCelvoxMaster master(published, fakeClock);
    // The tray menu has three actions with a separator in the middle; triggering the first and the
    // third reach the launcher's show and quit signals. A registration's balloon ends up in the
    // tray's title and text.
    CelvoxTray tray(*form, master);
    QStringList captions;
    for (QAction *action : tray.PopupMenu1().actions())
        captions << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(captions, (QStringList { "Abrir aplicativo", "-", "Finalizar" }));
    QSignalSpy shown(&master, &TFormCelvoxMaster::showMainRequested);
    QSignalSpy quit(&master, &TFormCelvoxMaster::quitRequested);
    tray.PopupMenu1().actions()[0]->trigger();
    tray.PopupMenu1().actions()[2]->trigger();
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(quit.size(), 1);

    form->handleLine("#192.168.0.5$5000*Phone1!9=358123456789012>>CADASTRO");
    fakeClock.advance(200);
    EXPECT_EQ(tray.balloonTitle(), "Celvox 1.0.2 ");
    EXPECT_TRUE(tray.balloonText().startsWith("Parabéns! Suas configurações estão corretas."));
}

} // namespace

namespace {

// Global because the message handler is a captureless lambda turned into a function pointer, which
// cannot reach locals.
QStringList bridgeLog;

TEST_F(CelvoxWindowTest, BalloonIsLoggedOnOneLineOfBoundedLength)
{
    PublishedWindow published("TFormCelvoxMaster", "CelvoxMaster");
    TFormCelvoxMaster master(published, fakeClock);
    CelvoxTray tray(*form, master);
    bridgeLog.clear();
    // Only messages of the "tivor.bridge" category are kept. The previous handler is put back
    // right after the delivery, before any ASSERT can return early, so this handler never outlives
    // the test.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &context, const QString &message) {
            if (QByteArray(context.category) == "tivor.bridge")
                bridgeLog << message;
        });
    // The phone's fields may hold line breaks and be long: they must not
    // forge log lines nor fill the log.
    const QString device = "Moto\rcelvox: running, port 1" + QString(60'000, u'x');
    form->handleLine("#192.168.0.5$5000*" + device + "!9=358123456789012>>CADASTRO");
    fakeClock.advance(200);
    qInstallMessageHandler(previous);
    EXPECT_EQ(tray.balloonText().size() > 60'000, true);
    ASSERT_EQ(bridgeLog.size(), 1);
    EXPECT_TRUE(bridgeLog[0].contains("Celvox 1.0.2")) << bridgeLog[0].left(80).toStdString();
    EXPECT_TRUE(bridgeLog[0].contains("Parabéns! Suas configurações estão corretas."));
    EXPECT_FALSE(bridgeLog[0].contains('\n') || bridgeLog[0].contains('\r'));
    EXPECT_LE(bridgeLog[0].size(), 1024);
}

} // namespace
