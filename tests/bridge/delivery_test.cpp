// What each target receives for a call record and the delivery settings:
// the exact texts, the origin suffix, and the default class served once.
#include "recordingtargets.h"

#include "bridge/delivery.h"

#include <gtest/gtest.h>

using namespace tivor;
using namespace tivor::bridge;

namespace {

// An incoming WhatsApp voice call from Phone1 in which DIx repeats ORIGEM, so the origin text and
// the DIx text are the same string; each row below starts from a copy and changes only what it
// tests.
CallRecord whatsIn()
{
    CallRecord r;
    r.DI = "Phone1";
    r.FONE = "11987654321";
    r.ORIGEM = "WHATSAPP - (Voz)";
    r.DIx = r.ORIGEM;
    r.CHAMADA_RECEBIDA = true;
    return r;
}

// Target settings naming a window by class, title and edit class; the prefix mine below is built
// from exactly these three values, "TMeuApp/Meu App/TMemo: ", so changing one here means changing
// it there too.
DeliverySettings configured(const char *cls, bool origin = true)
{
    DeliverySettings s;
    s.classeJan = cls;
    s.tituloJan = "Meu App";
    s.classeEdit = "TMemo";
    s.incluiOrigem = origin;
    return s;
}

// Every sent text is compared as class/title/edit class, then ": ", then the payload, so these
// prefixes decide which target a text went to.
const QString pedivo = "TFrmPedivo/Pedivo/TEdit: ";
const QString tivorNumber = "TFormTivorPlugInFSK/FormTivorPlugInFSK/TEdit: ";
const QString tivorOrigin = "TFormTivorPlugInFSK/FormTivorPlugInFSK/TMaskEdit: ";
const QString vocel = "TfrmVocel/frmVocel/TEdit: ";
const QString mine = "TMeuApp/Meu App/TMemo: ";

TEST(Delivery, TextsPerTargetForEachCase)
{
    // Clearing DIx while ORIGEM stays set removes the TMaskEdit text altogether, so that target
    // receives nothing here; the default TEdit then gets the number with a bare trailing colon.
    CallRecord noOrigin = whatsIn();
    noOrigin.DIx.clear();
    // An outgoing call switches the Pedivo suffix from RECEBIDA to EFETUADA, and the origin texts
    // carry DIx, here "CELULAR".
    CallRecord out = whatsIn();
    out.CHAMADA_RECEBIDA = false;
    out.CHAMADA_EFETUADA = true;
    out.DIx = "CELULAR";
    // A registration has no call flag set and FONE holds "CADASTRO", so its expected list has no
    // Pedivo text at all.
    CallRecord registration;
    registration.FONE = "CADASTRO";
    registration.DI = "Phone1";
    registration.CADASTRO = true;

    // The sent list is compared with EXPECT_EQ on QStringList, so both the texts and their order
    // must match. DeliverySettings {} yields only the four default texts. A configured class that
    // equals TfrmVocel after trimming and case folding also yields four, because the default
    // target is served once.
    const struct {
        const char *name;
        CallRecord record;
        DeliverySettings settings;
        QStringList sent;
    } rows[] = {
        { "WhatsApp in, origin included, default target only", whatsIn(), DeliverySettings {},
            { pedivo + "Phone1::11987654321||RECEBIDA", tivorNumber + "11987654321",
                tivorOrigin + "WHATSAPP - (Voz)", vocel + "11987654321:WHATSAPP - (Voz)" } },
        { "origin included, configured target", whatsIn(), configured("TMeuApp"),
            { pedivo + "Phone1::11987654321||RECEBIDA", tivorNumber + "11987654321",
                tivorOrigin + "WHATSAPP - (Voz)", vocel + "11987654321:WHATSAPP - (Voz)",
                mine + "11987654321:WHATSAPP - (Voz)" } },
        { "origin left out", whatsIn(), configured("TMeuApp", false),
            { pedivo + "Phone1::11987654321||RECEBIDA", tivorNumber + "11987654321",
                tivorOrigin + "WHATSAPP - (Voz)", vocel + "11987654321", mine + "11987654321" } },
        { "empty origin: a bare colon for the default, the bare number for the configured", noOrigin,
            configured("TMeuApp"),
            { pedivo + "Phone1::11987654321||RECEBIDA", tivorNumber + "11987654321",
                vocel + "11987654321:", mine + "11987654321" } },
        { "outgoing call", out, DeliverySettings {},
            { pedivo + "Phone1::11987654321||EFETUADA", tivorNumber + "11987654321", tivorOrigin + "CELULAR",
                vocel + "11987654321:CELULAR" } },
        { "configured class is the default one, blanks around", whatsIn(), configured("  TfrmVocel "),
            { pedivo + "Phone1::11987654321||RECEBIDA", tivorNumber + "11987654321",
                tivorOrigin + "WHATSAPP - (Voz)", vocel + "11987654321:WHATSAPP - (Voz)" } },
        { "configured class is the default one in other case", whatsIn(), configured("tfrmvocel"),
            { pedivo + "Phone1::11987654321||RECEBIDA", tivorNumber + "11987654321",
                tivorOrigin + "WHATSAPP - (Voz)", vocel + "11987654321:WHATSAPP - (Voz)" } },
        { "registration: no call, Pedivo skipped", registration, configured("TMeuApp"),
            { tivorNumber + "CADASTRO", vocel + "CADASTRO:", mine + "CADASTRO" } },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new recorder for each row, so sent holds only this row's texts; all targets are
        // started, because the next test shows that targets not running receive nothing.
        test::RecordingTargets targets;
        targets.runAll();
        deliverCall(row.record, row.settings, targets);
        EXPECT_EQ(targets.sent, row.sent);
    }
}

TEST(Delivery, TargetsNotRunningAreSkipped)
{
    test::RecordingTargets targets;
    // Only the configured window is running, so none of the four default texts appears and the
    // single text keeps its origin suffix.
    targets.run("TMeuApp", "Meu App");
    deliverCall(whatsIn(), configured("TMeuApp"), targets);
    EXPECT_EQ(targets.sent, QStringList { mine + "11987654321:WHATSAPP - (Voz)" });
}

TEST(Delivery, ExampleFollowsTheOriginSwitch)
{
    // The example uses the bare service name: "WHATSAPP" without " - (Voz)".
    EXPECT_EQ(exampleText(true), "11987654321:WHATSAPP");
    EXPECT_EQ(exampleText(false), "11987654321");
}

} // namespace
