// What a link raises for each message it receives: every tag row, in
// both roles, and the edge cases peers depend on.
#include "linkfixture.h"

#include "platform/windows1252.h"

using namespace tivor;
using namespace tivor::repeater;

namespace {

// Role decides which side the link under test plays: makeLink gets true as its first argument only
// for Host.
enum Role { Client, Host };

// One table entry: the datagram injected at port 3821 and the exact, ordered event lines the log
// must hold afterwards. An empty list means the datagram must raise nothing at all.
struct Row {
    // Used as the first part of the generated test name and printed by PrintTo. gtest needs the
    // generated names to be unique and made only of letters, digits and underscores, so row names
    // keep to those characters.
    const char *name;
    Role role;
    QByteArray datagram; // a data frame unless built otherwise
    // Compared as a whole list with the EventLog's lines, so a missing, extra or reordered event
    // fails the row.
    QStringList events;
};

// Reads the literal as Windows-1252 bytes into a QString before dataFrame packs it. Rows that are
// plain ASCII come out unchanged by the conversion.
QByteArray frame(const char *text)
{
    return dataFrame(fromWindows1252(text));
}

// Pads the bytes with 'K' up to size, or cuts them down to size. For example,
// raw("&&L1_RING_COUNT->3@", 149) is the 19-byte text followed by 130 'K's. The 149- and 151-byte
// rows expect nothing, while the 150-byte row without ampersands raises its key event.
QByteArray raw(QByteArray bytes, int size)
{
    bytes.resize(size, 'K');
    return bytes;
}

// gtest finds this overload by argument-dependent lookup, since it sits in the same namespace as
// Row. It prints only the row's name, so failure messages show that name rather than the raw bytes
// of the struct.
void PrintTo(const Row &row, std::ostream *os)
{
    *os << row.name;
}

// Each parameter pairs a row with a network kind, so every row runs once on the memory network and
// once on the loopback one.
class MessageTable : public ::testing::TestWithParam<std::tuple<Row, test::NetworkKind>>, public test::LinkFixture {
protected:
    // The network kind has to be known while the fixture is built, because LinkFixture's
    // constructor takes it. GetParam is already usable in the constructor of a TestWithParam.
    MessageTable() : LinkFixture(std::get<1>(GetParam())) {}
};

TEST_P(MessageTable, RaisesExactlyTheseEvents)
{
    const Row &row = std::get<0>(GetParam());
    auto link = makeLink(row.role == Host, 1, 3821);
    // The log is attached before the datagram arrives, so no event raised during delivery is
    // missed.
    test::EventLog log(*link);
    network.inject(row.datagram, 3821);
    settle(*link);
    EXPECT_EQ(log.lines, row.events);
}

// Combine forms the cross product of the rows and the two network kinds.
INSTANTIATE_TEST_SUITE_P(
    Rows, MessageTable,
    ::testing::Combine(::testing::Values(
        Row{"ring", Client, frame("L1_RING_COUNT->3"), {"a6OnRing(1,3)", "a8OnSTatusEvent(1,RING_COUNT)"}},
        Row{"ring_two_digits_gives_first", Client, frame("L1_RING_COUNT->12"),
            {"a6OnRing(1,1)", "a8OnSTatusEvent(1,RING_COUNT)"}},
        Row{"ring_without_count", Client, frame("L1_RING_COUNT->"),
            {"a6OnRing(1,0)", "a8OnSTatusEvent(1,RING_COUNT)"}},
        Row{"key_init", Client, frame("L1_DMTFKEY_INIT->A"), {"a4OnKeyEvent(1,A)"}},
        Row{"key", Client, frame("L1_DMTFKEY->#"), {"a4OnKeyEvent(1,#)"}},
        Row{"blank_key_is_plain_text", Client, frame("L1_DMTFKEY->"), {"a7OnAllEvents(L1_DMTFKEY->)"}},
        Row{"line_2_key_on_line_1_is_plain_text", Client, frame("L2_DMTFKEY->5"), {"a7OnAllEvents(L2_DMTFKEY->5)"}},
        Row{"off_hook_of_any_line", Client, frame("L2_OFF_HOOK"), {"a8OnSTatusEvent(1,OFF_HOOK)"}},
        Row{"dial_tone", Client, frame("L1_STATUS_DIALTONE"), {"a8OnSTatusEvent(1,DIALTONE)"}},
        Row{"dialling", Client, frame("L1_STATUS_DIALLING"), {"a8OnSTatusEvent(1,DIALLING)"}},
        Row{"caller_fsk", Client, frame("L1_CALLER_FSK->1133334444"), {"a8OnSTatusEvent(1,CALLER_ID_FSK)"}},
        Row{"caller_dtmf", Client, frame("L1_CALLER_DTMF->1133334444"), {"a8OnSTatusEvent(1,BINA_DTMF)"}},
        Row{"formatted_dtmf", Client, frame("L1_NUMBER_FORMAT_DTMF->8(11)3333-4444"),
            {"a3OnFormatPhone(1,8(11)3333-4444,true,false)"}},
        Row{"formatted_fsk_same_number", Client, frame("L1_NUMBER_FORMAT_FSK->8(11)3333-4444"),
            {"a3OnFormatPhone(1,8(11)3333-4444,false,true)"}},
        Row{"empty_formatted_is_plain_text", Client, frame("L1_NUMBER_FORMAT_FSK-> "),
            {"a7OnAllEvents(L1_NUMBER_FORMAT_FSK->)"}},
        Row{"index_phone", Client, frame("L1_INDEX_PHONE->1133334444"), {"a9OnIndexPhone(1,1133334444)"}},
        Row{"detect_phone_field_is_9_characters", Client, frame("L1_DETECT_PHONE->81199999-8888"),
            {"a2DetectPhone(1,8,11,99999-888)"}},
        Row{"recording_start", Client, frame("L1_REC_FILE_START->C:\\MP3\\Linha1\\a.mp3#00:01:23:456789"),
            {"a5OnFileRec(1,C:\\MP3\\Linha1\\a.mp3,00:01:23:4)", "a8OnSTatusEvent(1,RECORD_START)"}},
        Row{"recording_stop_without_duration", Client, frame("L1_REC_FILE_STOP->a.mp3"),
            {"a5OnFileRec(1,a.mp3,)", "a8OnSTatusEvent(1,RECORD_STOP)"}},
        Row{"plain_text", Client, frame("L1_OPEN_CONFIG->"), {"a7OnAllEvents(L1_OPEN_CONFIG->)"}},
        Row{"last_matching_row_wins", Client, frame("L1_STATUS_DIALTONE L1_CALLER_DTMF"),
            {"a8OnSTatusEvent(1,BINA_DTMF)"}},
        Row{"handshake_alone", Client, frame("L1_HANDSHAKE_I192.168.0.9P6511"),
            {"a1OnHandShake(192.168.0.9,6511)"}},
        Row{"handshake_drv_form", Client, frame("DRV1_HANDSHAKE_I10.0.0.2P3822"), {"a1OnHandShake(10.0.0.2,3822)"}},
        // A handshake to a port that cannot exist is dropped whole.
        Row{"handshake_bad_port", Host, frame("L1_HANDSHAKE_I10.0.0.2Pxx"), {}},
        Row{"handshake_port_0", Client, frame("L1_HANDSHAKE_I10.0.0.2P0"), {}},
        Row{"handshake_port_65536", Host, frame("L1_HANDSHAKE_I10.0.0.2P65536"), {}},
        Row{"handshake_port_999999999", Host, frame("L1_HANDSHAKE_I10.0.0.2P999999999"), {}},
        Row{"handshake_port_65535", Host, frame("L1_HANDSHAKE_I10.0.0.2P65535"), {"a1OnHandShake(10.0.0.2,65535)"}},
        Row{"finish_marker_anywhere_passes_nothing", Client, frame("L1 hello ~ there"), {}},
        Row{"finish_frame", Client, finishFrame(), {}},
        Row{"call_marker_becomes_blank", Client, frame("L1_X^Y"), {"a7OnAllEvents(L1_X Y)"}},
        Row{"hang_up_marker_becomes_blank", Client, frame("|L1_X"), {"a7OnAllEvents(L1_X)"}},
        Row{"text_after_at_is_filler", Client, frame("L1_RING_COUNT->4@L1_DMTFKEY->5"),
            {"a6OnRing(1,4)", "a8OnSTatusEvent(1,RING_COUNT)"}},
        Row{"ping_stops_the_table", Client, frame("PING L1_RING_COUNT->3"), {"a7OnAllEvents(PING L1_RING_COUNT->3)"}},
        Row{"ip_removed", Client, frame("L1_IP_REMOVED->"),
            {"a7OnAllEvents(L1_IP_REMOVED->:0)", "a7OnAllEvents(L1_REPEATER_DISCONNECTED !)"}},
        Row{"ip_removed_dropped_by_host", Host, frame("L1_IP_REMOVED->"), {}},
        Row{"tivor_ip_inserted_is_plain_text", Client, frame("L1_TIVOR_IP_INSERTED->"),
            {"a7OnAllEvents(L1_TIVOR_IP_INSERTED->)"}},
        Row{"host_passes_line_events_on_as_text", Host, frame("L1_RING_COUNT->3"),
            {"a7OnAllEvents(L1_RING_COUNT->3)"}},
        Row{"windows_1252_and_nul_kept", Host, dataFrame(QString::fromUtf8("L1_X->Jo\u00e3o \u20ac") + QChar(0) + "z"),
            {QString::fromUtf8("a7OnAllEvents(L1_X->Jo\u00e3o \u20ac") + QChar(0) + "z)"}},
        Row{"datagram_of_149_bytes", Client, raw("&&L1_RING_COUNT->3@", 149), {}},
        Row{"datagram_of_151_bytes", Client, raw("&&L1_RING_COUNT->3@", 151), {}},
        Row{"datagram_of_148_characters_text", Client, dataFrame(QString(148, u'x')), {}},
        Row{"blank_datagram", Client, raw("", 0).fill(' ', 150), {}},
        Row{"without_ampersands", Client, raw("L1_DMTFKEY->7@", 150), {"a4OnKeyEvent(1,7)"}}),
                       ::testing::Values(test::NetworkKind::Memory, test::NetworkKind::Loopback)),
    [](const auto &info) {
        // Joins the row name and the network name, so the "ring" row on the memory network runs as
        // "ring_memory".
        return std::string(std::get<0>(info.param).name) + "_" + test::networkName(std::get<1>(info.param));
    });


} // namespace
