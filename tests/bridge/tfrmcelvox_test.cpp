// The bridge window's model: creation from the settings, the server
// set-up and its port box, the delivery timer and the call record, the
// confirmation balloon, and the settings page's buttons.
#include "celvoxfixture.h"

#include <QSignalSpy>
#include <QTcpServer>

using namespace tivor;
using namespace tivor::test;
using tivor::bridge::OriginPicture;
using tivor::bridge::TfrmCelvox;

namespace {

// Reopens the settings file on each call, so reads see whatever the form has written since.
class TfrmCelvoxTest : public CelvoxFixture {
protected:
    ProfileFile settings() const { return ProfileFile(settingsPath()); }
};

TEST_F(TfrmCelvoxTest, CreationReadsTheSettingsAndSetsUpTheServer)
{
    ProfileFile file(settingsPath());
    // Only these two keys are written; the other delivery fields keep their defaults, "frmVocel"
    // and "TEdit", and "0" turns the origin off.
    file.writeString(u"CELVOX", u"EditClasseJan", u"TMeuApp");
    file.writeString(u"CELVOX", u"chkIncluiOrigem", u"0");
    create();
    // The fixture's settings give port "0", shown in both EditPortLocal and PORT_LOCAL; the server
    // ends up with two bindings.
    EXPECT_EQ(form->EditPortLocal(), "0");
    EXPECT_EQ(form->PORT_LOCAL(), "0");
    EXPECT_EQ(form->Edit1(), "2");
    EXPECT_EQ(form->EditIPLocal(), "127.0.0.1");
    EXPECT_EQ(form->server().bindingCount(), 2);
    EXPECT_EQ(form->delivery().classeJan, "TMeuApp");
    EXPECT_EQ(form->delivery().tituloJan, "frmVocel");
    EXPECT_EQ(form->delivery().classeEdit, "TEdit");
    EXPECT_FALSE(form->delivery().incluiOrigem);
    EXPECT_EQ(form->EditExemplo(), "11987654321");
    EXPECT_EQ(form->labORIGEM(), "...");
    EXPECT_EQ(form->picture(), OriginPicture::None);
    // The 200 ms delivery timer is set up at creation but stays idle until a call line arrives.
    EXPECT_FALSE(form->TimerSendCMD().isActive());
    EXPECT_EQ(form->TimerSendCMD().interval(), 200);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(TfrmCelvoxTest, MissingSettingsGiveTheDefaultPort)
{
    // With no settings file the port falls back to "2020" and delivery to a default
    // DeliverySettings, which includes the origin.
    bridge::BridgeSettings fresh(dir.filePath("none.ini"));
    EXPECT_EQ(fresh.port(), "2020");
    EXPECT_EQ(fresh.delivery(), bridge::DeliverySettings {});
    EXPECT_TRUE(fresh.delivery().incluiOrigem);
}

TEST_F(TfrmCelvoxTest, PortTakenShowsTheBoxAndKeepsTheNewPortSaved)
{
    // A port already held by another listener makes MudarPortaClick show one error box and leave
    // the server not listening, yet PORTA is saved with the new number anyway.
    create();
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::Any, 0));
    const QString taken = QString::number(other.serverPort());
    form->setEditPortLocal(taken);
    form->MudarPortaClick();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().first().caption, "Mudar porta");
    EXPECT_EQ(dialogs.shown().first().text, "Porta já está sendo usada por outro aplicativo.");
    EXPECT_EQ(dialogs.shown().first().icon, DialogIcon::Error);
    EXPECT_FALSE(form->server().isListening());
    EXPECT_EQ(settings().readString(u"CELVOX", u"PORTA"), taken);

    // Freed, the same port serves after "Mudar porta".
    other.close();
    // The second click retries the saved number now that it is free, and no further box appears.
    form->MudarPortaClick();
    ASSERT_TRUE(form->server().isListening());
    EXPECT_EQ(QString::number(form->server().port()), taken);
    EXPECT_EQ(dialogs.shown().size(), 1);
}

TEST_F(TfrmCelvoxTest, PortBoxThatIsNotANumberListensOnAFreePort)
{
    create();
    // Letters, a number above 65535, a negative and an empty text all leave the server listening
    // on a nonzero port; each text is saved exactly as typed, and the "x" default shows the key
    // exists even for "".
    for (const char *text : { "abc", "70000", "-1", "" }) {
        SCOPED_TRACE(text);
        form->setEditPortLocal(text);
        form->MudarPortaClick();
        EXPECT_TRUE(form->server().isListening());
        EXPECT_NE(form->server().port(), 0);
        EXPECT_EQ(settings().readString(u"CELVOX", u"PORTA", "x"), text);
    }
}

TEST_F(TfrmCelvoxTest, CallIsDeliveredOnce200msLaterAndTheRecordCleared)
{
    create();
    // handleLine returns false for a call; the line fills the record and starts the timer. At 199
    // ms nothing has been sent, and at 200 ms the four texts go out in the order listed.
    EXPECT_FALSE(form->handleLine("%Phone1=WHATSAPP<<11987654321"));
    EXPECT_TRUE(form->TimerSendCMD().isActive());
    EXPECT_EQ(form->record().FONE, "11987654321");
    fakeClock.advance(199);
    EXPECT_TRUE(targets.sent.isEmpty());
    fakeClock.advance(1);
    EXPECT_EQ(targets.sent,
        (QStringList { "TFrmPedivo/Pedivo/TEdit: Phone1::11987654321||RECEBIDA",
            "TFormTivorPlugInFSK/FormTivorPlugInFSK/TEdit: 11987654321",
            "TFormTivorPlugInFSK/FormTivorPlugInFSK/TMaskEdit: WHATSAPP - (Voz)",
            "TfrmVocel/frmVocel/TEdit: 11987654321:WHATSAPP - (Voz)" }));
    // After delivery the timer is stopped and the record reset to its default, so the further 1000
    // ms add nothing.
    EXPECT_FALSE(form->TimerSendCMD().isActive());
    EXPECT_EQ(form->record(), bridge::CallRecord {});
    fakeClock.advance(1000);
    EXPECT_EQ(targets.sent.size(), 4);
    // The window keeps showing the call.
    EXPECT_EQ(form->EditFONE(), "987654321");
    // The received number 11987654321 is split into DDD "11" and the rest, "987654321".
    EXPECT_EQ(form->EditDDDLocal(), "11");
    EXPECT_EQ(form->EditFoneFormat(), "11987654321");
    EXPECT_EQ(form->EditDispositivo(), "Phone1");
    EXPECT_EQ(form->labORIGEM(), "WHATSAPP - (Voz)");
    EXPECT_EQ(form->picture(), OriginPicture::Whats);
}

TEST_F(TfrmCelvoxTest, SecondCallWithin200msReplacesTheFirstWhole)
{
    // A second call 150 ms after the first replaces the record whole, so with no origin of its own
    // it goes out as CELULAR. Delivery still falls 200 ms after the first line, so the second line
    // does not restart the timer.
    create();
    form->handleLine("%Phone1=WHATSAPP<<11987654321");
    fakeClock.advance(150);
    // The second has no origin of its own: none of the first's is left.
    form->handleLine("%Phone2=<<2133334444");
    fakeClock.advance(50); // 200 ms after the first start
    EXPECT_EQ(targets.sent,
        (QStringList { "TFrmPedivo/Pedivo/TEdit: Phone2::2133334444||RECEBIDA",
            "TFormTivorPlugInFSK/FormTivorPlugInFSK/TEdit: 2133334444",
            "TFormTivorPlugInFSK/FormTivorPlugInFSK/TMaskEdit: CELULAR",
            "TfrmVocel/frmVocel/TEdit: 2133334444:CELULAR" }));
}

TEST_F(TfrmCelvoxTest, LinesThatStartNoDeliveryLeaveAPendingCallAlone)
{
    create();
    form->handleLine("%Phone1=TELEGRAM<<11987654321");
    for (const char *line : { "%abc", "%Phone9=WHATSAPP", "??999||", "#1.2.3.4$1*X!1=2>>", "hello" })
        form->handleLine(line);
    fakeClock.advance(200);
    EXPECT_TRUE(targets.sent.contains("TfrmVocel/frmVocel/TEdit: 11987654321:TELEGRAM - (Voz)"));
    EXPECT_TRUE(targets.sent.contains("TFrmPedivo/Pedivo/TEdit: Phone1::11987654321||RECEBIDA"));
    EXPECT_EQ(targets.sent.size(), 4);
    // A short call is logged as outgoing and delivers nothing later either.
    targets.sent.clear();
    // This line starts no delivery of its own: 1000 ms later nothing has been sent.
    form->handleLine("%abc");
    fakeClock.advance(1000);
    EXPECT_TRUE(targets.sent.isEmpty());
}

TEST_F(TfrmCelvoxTest, RegistrationShowsTheConfirmationOnce)
{
    create();
    QSignalSpy balloons(form.get(), &TfrmCelvox::balloonRequested);
    // handleLine returns true for a registration. The space after the device name in this line
    // does not show up in the balloon, which reads "Phone1". The title, the \r-separated text and
    // the third value, 25'000, arrive in one signal after 200 ms.
    EXPECT_TRUE(form->handleLine("#192.168.0.5$5000*Phone1 !9=358123456789012>>CADASTRO"));
    fakeClock.advance(200);
    ASSERT_EQ(balloons.size(), 1);
    EXPECT_EQ(balloons[0][0].toString(), "Celvox 1.0.2 ");
    EXPECT_EQ(balloons[0][1].toString(),
        "Parabéns! Suas configurações estão corretas.\rConfira abaixo os dados recebidos.\r\r"
        "CELULAR...: Phone1\rIMEI............: 358123456789012\rIP................: 192.168.0.5\r"
        "PORTA.......: 5000\rANDROID..: 9");
    EXPECT_EQ(balloons[0][2].toInt(), 25'000);
    // The registration's delivery runs the targets with what it holds.
    EXPECT_EQ(targets.sent,
        (QStringList { "TFormTivorPlugInFSK/FormTivorPlugInFSK/TEdit: CADASTRO",
            "TfrmVocel/frmVocel/TEdit: CADASTRO:" }));
    // The CADASTRO flag is cleared after this delivery, so later ticks give no second balloon.
    EXPECT_FALSE(form->record().CADASTRO);
    fakeClock.advance(1000);
    EXPECT_EQ(balloons.size(), 1);
    // Without "CADASTRO" nothing is confirmed or delivered.
    form->handleLine("#192.168.0.5$5000*Phone1!9=358123456789012>>");
    fakeClock.advance(1000);
    EXPECT_EQ(balloons.size(), 1);
    EXPECT_EQ(targets.sent.size(), 2);
}

TEST_F(TfrmCelvoxTest, CallAndRegistrationWithin200msGiveTheCallAndTheConfirmation)
{
    const QString registration = "#192.168.0.5$5000*Moto!13=358123456789012>>CADASTRO";
    const QString call = "%Phone1=WHATSAPP<<11987654321";
    const QStringList callTexts { "TFrmPedivo/Pedivo/TEdit: Phone1::11987654321||RECEBIDA",
        "TFormTivorPlugInFSK/FormTivorPlugInFSK/TEdit: 11987654321",
        "TFormTivorPlugInFSK/FormTivorPlugInFSK/TMaskEdit: WHATSAPP - (Voz)",
        "TfrmVocel/frmVocel/TEdit: 11987654321:WHATSAPP - (Voz)" };
    create();
    // The same form serves both orders; each pass clears sent and makes a fresh spy, so the counts
    // belong to that pass alone.
    for (const QStringList &order : { QStringList { registration, call }, QStringList { call, registration } }) {
        SCOPED_TRACE(order.join(" then ").toStdString());
        targets.sent.clear();
        QSignalSpy balloons(form.get(), &TfrmCelvox::balloonRequested);
        form->handleLine(order[0]);
        fakeClock.advance(100);
        form->handleLine(order[1]);
        fakeClock.advance(100);
        // The call is delivered whole, never with "CADASTRO" for its number.
        EXPECT_EQ(targets.sent, callTexts);
        // The registration is confirmed with its own fields.
        ASSERT_EQ(balloons.size(), 1);
        EXPECT_TRUE(balloons[0][1].toString().contains("CELULAR...: Moto\r"));
        EXPECT_TRUE(balloons[0][1].toString().endsWith("ANDROID..: 13"));
        fakeClock.advance(1000);
        EXPECT_EQ(balloons.size(), 1);
        EXPECT_EQ(targets.sent.size(), 4);
    }
}

TEST_F(TfrmCelvoxTest, LimparClearsTheFirstPage)
{
    create();
    form->handleLine("%Phone1=FACEBOOK<<11987654321");
    ASSERT_FALSE(form->MemoLog().isEmpty());
    // LimparClick empties the log and the shown call fields but leaves the record and the timer
    // running, so the call still delivers its four texts at 200 ms.
    form->LimparClick();
    EXPECT_TRUE(form->MemoLog().isEmpty());
    EXPECT_EQ(form->EditDDDLocal(), "");
    EXPECT_EQ(form->EditFONE(), "");
    EXPECT_EQ(form->EditFoneFormat(), "");
    EXPECT_EQ(form->EditDispositivo(), "");
    EXPECT_EQ(form->picture(), OriginPicture::None);
    EXPECT_EQ(form->labORIGEM(), "...");
    // The pending delivery is not part of the page.
    fakeClock.advance(200);
    EXPECT_EQ(targets.sent.size(), 4);
}

TEST_F(TfrmCelvoxTest, SalvarWritesTheDeliverySettingsAndTestarSendsTheExample)
{
    create();
    bridge::DeliverySettings d;
    d.classeJan = "TMeuApp";
    d.tituloJan = "Meu App";
    d.classeEdit = "TMemo";
    form->setDelivery(d);
    // Clearing the origin checkbox drops the origin from the example text; Salvar then writes the
    // four delivery keys, with the checkbox saved as "0", and leaves PORTA at "0".
    form->chkIncluiOrigemClick(false);
    EXPECT_EQ(form->EditExemplo(), "11987654321");
    form->SalvarClick();
    const ProfileFile file = settings();
    EXPECT_EQ(file.readString(u"CELVOX", u"EditClasseJan"), "TMeuApp");
    EXPECT_EQ(file.readString(u"CELVOX", u"EditTituloJan"), "Meu App");
    EXPECT_EQ(file.readString(u"CELVOX", u"EditClasseEdit"), "TMemo");
    EXPECT_EQ(file.readString(u"CELVOX", u"chkIncluiOrigem"), "0");
    EXPECT_EQ(file.readString(u"CELVOX", u"PORTA"), "0");

    form->chkIncluiOrigemClick(true);
    EXPECT_EQ(form->EditExemplo(), "11987654321:WHATSAPP");
    form->TestarClick();
    // Testar sends the example text to the configured target alone.
    EXPECT_EQ(targets.sent, QStringList { "TMeuApp/Meu App/TMemo: 11987654321:WHATSAPP" });
    // A wrong target: nothing visible happens.
    d.classeJan = "TNada";
    // With no window matching TNada, sent stays at its single entry.
    form->setDelivery(d);
    form->TestarClick();
    EXPECT_EQ(targets.sent.size(), 1);
}

} // namespace
