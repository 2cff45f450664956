// Identifying an incoming number: the parts, the boxes, and the messages
// to the repeaters in their order.
#include "recordinghooks.h"

#include "monitor/identification.h"
#include "support/fakeclock.h"
#include "support/qtprinters.h"

#include <gtest/gtest.h>

using namespace tivor;
using namespace tivor::monitor;

namespace {

// Fixture whose Identification objects are built from its data, settings, hooks and clock. Tests
// change those fields before make() and then inspect data and hooks.calls.
class Identify : public ::testing::Test {
protected:
    Identification make(int pair, int line)
    {
        return Identification(line, traitsOfPair(pair), data, settings, hooks, clock);
    }

    LineData data;
    IdentificationSettings settings{"21", true};
    RecordingHooks hooks;
    test::FakeClock clock{QDateTime(QDate(2026, 12, 12), QTime(15, 50))};
};

TEST_F(Identify, FskCallerIdOnLineOne)
{
    Identification id = make(0, 1);
    // The ten digits split into type "8", area "11", phone "3333-4444" and index "1133334444". The
    // boxes show the joined form "8(11)3333-4444".
    id.FormatBina("1133334444", CallerIdKind::Fsk);
    EXPECT_EQ(data.number.parts, (NumberParts{"8", "11", "3333-4444", "1133334444"}));
    EXPECT_EQ(id.boxes().fskNumber.text(), "8(11)3333-4444");
    EXPECT_EQ(id.boxes().callNote.text(), "->");
    EXPECT_EQ(id.caller().name, "Desconhecido-1133334444");
    // Order checked: the L1 line messages, then the text-file hook, then the private-number check,
    // then the data block. That block runs from DATA_FILTER_ID_INIT to DATA_FILTER_ID_END, whose
    // status is "Recebida".
    EXPECT_EQ(hooks.calls, (QStringList{
                               "send 1 L1_CALLER_FSK->",
                               "send 1 L1_NUMBER_FORMAT_FSK->8(11)3333-4444",
                               "send 1 L1_INDEX_PHONE->1133334444",
                               "send 1 L1_DETECT_PHONE->8113333-4444",
                               "text 1 1133334444",
                               "private",
                               "send 1 DATA_FILTER_ID_INIT->R0001",
                               "send 1 DATA_CHANNEL->1",
                               "send 1 DATA_DATE->12/12/2026",
                               "send 1 DATA_OPR->00",
                               "send 1 DATA_CODAREA->11",
                               "send 1 DATA_PHONE->3333-4444",
                               "send 1 DATA_NAME->Desconhecido-1133334444",
                               QString::fromUtf8("send 1 DATA_CITY->Não cadastrada"),
                               "send 1 DATA_COUNTRY->??",
                               "send 1 DATA_TIME_INIT->09:15:00",
                               "send 1 DATA_TIME_END->",
                               "send 1 DATA_TIME_DURACTION->",
                               "send 1 DATA_CEP->",
                               "send 1 DATA_EMAIL->",
                               "send 1 DATA_FILTER_ID_END->Recebida",
                           }));
}

TEST_F(Identify, DtmfCallerIdWithTheCallTypeStopsTheRecording)
{
    settings.noCallType = false;
    data.recording.recActive = true;
    Identification id = make(0, 2);
    // The DTMF string is framed by A and C. Inside, "8" is the type digit, "11" the area and
    // "33334444" the phone, formatted as "8(11)3333-4444".
    id.FormatBina("A81133334444C", CallerIdKind::Dtmf);
    // With a recording active, the first hook call stops it with the reason "Binagem", before any
    // message is sent.
    EXPECT_EQ(hooks.calls.first(), "stop 2 Binagem");
    EXPECT_EQ(id.boxes().digits.text(), "8(11)3333-4444");
    // Here the call note carries "->" plus the formatted number, whereas the FSK test above left
    // only "->".
    EXPECT_EQ(id.boxes().callNote.text(), "->8(11)3333-4444");
    EXPECT_EQ(id.caller().lastNumber, "8(11)3333-4444");
    EXPECT_TRUE(hooks.calls.contains("send 2 L2_NUMBER_FORMAT_DTMF->8(11)3333-4444"));
    EXPECT_TRUE(hooks.calls.contains("send 2 DATA_CHANNEL->2"));
}

TEST_F(Identify, EuropeanFskOnLinesThreeToSixIsPassedOnAsReceived)
{
    settings.europeanFsk = true;
    data.recording.recActive = true;
    data.supervision.identifiedCount = 40;
    Identification id = make(1, 2); // line 4
    id.FormatBina("+351213334444", CallerIdKind::Fsk);
    EXPECT_EQ(id.boxes().fskNumber.text(), "+351213334444");
    // The recording stops and the parts are kept as for any caller ID.
    EXPECT_EQ(hooks.calls, (QStringList{"stop 2 Binagem", "send 2 L4_CALLER_FSK->",
                               "send 2 L4_INDEX_PHONE->+351213334444"}));
    EXPECT_FALSE(data.number.parts.index.isEmpty());
    EXPECT_EQ(data.supervision.identifiedCount, 0);

    // With the line's link off the number is formatted as any other.
    hooks.calls.clear();
    hooks.link = false;
    data.recording.recActive = false;
    id.FormatBina("1133334444", CallerIdKind::Fsk);
    EXPECT_EQ(id.boxes().fskNumber.text(), "8(11)3333-4444");
    EXPECT_TRUE(hooks.calls.contains("send 2 L4_NUMBER_FORMAT_FSK->8(11)3333-4444"));
}

// callDataBlock turns a record into the 15 DATA_ entries. The date is dd/MM/yyyy, and the "~" and
// "^" in the name each become "-", so "Jo~ao^Silva" reads "Jo-ao-Silva".
TEST(CallDataBlock, MarkersInTheNameBecomeHyphens)
{
    CallRecord r;
    r.name = "Jo~ao^Silva";
    r.status = "Efetuada";
    const QStringList block = callDataBlock(r, QDate(2026, 1, 2));
    ASSERT_EQ(block.size(), 15);
    EXPECT_EQ(block[2], "DATA_DATE->02/01/2026");
    EXPECT_EQ(block[6], "DATA_NAME->Jo-ao-Silva");
    EXPECT_EQ(block[14], "DATA_FILTER_ID_END->Efetuada");
}

} // namespace
