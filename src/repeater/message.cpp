/*
 * Reads the text messages of the repeater link. walkMessage cuts a raw message at its first '@',
 * pulls out the ~, ^ and | markers and trims the rest; matchTags looks in that text for handshake,
 * status, data-block and per-line tags; applyDataTag stores one data-block field into its slot.
 * The slot table gives each DATA_ tag its slot index and how many characters of its value are
 * kept.
 */
#include "message.h"

#include "frames.h"

namespace tivor::repeater {
namespace {

struct SlotTag {
    const char16_t *tag;
    int kept; // characters copied after the first "->"
};

// In slot order; the block's end is checked after all of them.
constexpr std::array<SlotTag, 14> kSlotTags = {{
    {u"DATA_FILTER_ID_INIT->", 20},
    {u"DATA_CHANNEL->", 2},
    {u"DATA_DATE->", 15},
    {u"DATA_OPR->", 5},
    {u"DATA_CODAREA->", 5},
    {u"DATA_PHONE->", 20},
    {u"DATA_NAME->", 60},
    {u"DATA_CITY->", 60},
    {u"DATA_COUNTRY->", 10},
    {u"DATA_TIME_INIT->", 10},
    {u"DATA_TIME_END->", 10},
    {u"DATA_TIME_DURACTION->", 10},
    {u"DATA_CEP->", 20},
    {u"DATA_EMAL->", 150},
}};
constexpr char16_t kDataEndTag[] = u"DATA_FILTER_ID_END->";

// The characters that follow the first "->", at most `kept` of them.
QString afterArrow(const QString &text, int kept)
{
    const qsizetype arrow = text.indexOf(u"->");
    // "DATA_CHANNEL->1234" with kept 2 gives "12"; text without an arrow gives an empty value.
    return arrow < 0 ? QString() : text.mid(arrow + 2, kept);
}

// The n-th character (1-based) of the message; blank past its end.
QChar charAt(const QString &text, int n)
{
    return n <= text.size() ? text[n - 1] : QChar(u' ');
}

bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

} // namespace

WalkedMessage walkMessage(QStringView message)
{
    WalkedMessage walked;
    QString copied;
    copied.reserve(message.size());
    for (QChar c : message) {
        if (c == u'@')
            break;
        switch (c.unicode()) {
        case u'~':
            // The finish marker is dropped from the text instead of becoming a blank.
            walked.markers.append(Marker::Finish);
            walked.finishSeen = true;
            continue;
        case u'^':
            walked.markers.append(Marker::Call);
            c = u' ';
            break;
        case u'|':
            walked.markers.append(Marker::HangUp);
            c = u' ';
            break;
        default:
            break;
        }
        copied += c;
    }
    // For "^L1_RING_COUNT->2" the markers are Call and the text, trimmed after the caret became a
    // blank, is "L1_RING_COUNT->2".
    walked.text = trimControl(copied);
    return walked;
}

TagMatches matchTags(const QString &text, int line, bool host)
{
    TagMatches m;
    const QString l = u'L' + QString::number(line);
    const auto has = [&](const QString &tag) { return text.contains(tag); };

    if (const qsizetype at = text.indexOf(u"_HANDSHAKE_I"); at >= 0) {
        // The text after the tag, so "L1_..." and "DRV1_..." read alike.
        const QString rest = trimControl(QStringView(text).sliced(at + 12));
        const qsizetype p = rest.indexOf(u'P');
        const QString address = p < 0 ? rest : rest.left(p);
        const int port = p < 0 ? 0 : parsePort(QStringView(rest).sliced(p + 1)).value_or(0);
        m.handshake = std::pair{address, port};
    }
    // For a non-host a ping stops matching here, though a handshake found above is kept.
    if (!host && has(QStringLiteral("PING"))) {
        m.ping = true;
        return m;
    }
    if (!host && has(l + QStringLiteral("_IP_REMOVED->")))
        m.ipRemoved = true;
    if (!host && has(l + QStringLiteral("_IP_INSERTED->")))
        m.ipInserted = true;
    if (has(l + QStringLiteral("_TIVOR_CONNECTED_WITH_SUCESS")))
        m.connectedWithSuccess = true;

    for (std::size_t slot = 0; slot < kSlotTags.size() && !m.dataTag; ++slot) {
        if (text.contains(QStringView(kSlotTags[slot].tag)))
            m.dataTag = static_cast<int>(slot);
    }
    if (!m.dataTag && text.contains(QStringView(kDataEndTag)))
        m.dataTag = kDataEnd;
    if (m.dataTag || host)
        return m;

    const QString lineText = QString::number(line);
    // Each raise overwrites the last, so when several tags match, the last one checked below is
    // the event kept.
    auto raise = [&](int kind, QString eventText = {}, QString extra = {}) {
        m.lineEvent = MailboxEvent{kind, std::move(eventText), std::move(extra), lineText};
    };
    auto rest = [&](int skip) { return trimControl(QStringView(text).mid(skip)); };

    // Positions count from the start of the text: with "L1_DMTFKEY_INIT->" at the start, 17
    // characters long, position 18 is the key.
    if (has(l + QStringLiteral("_DMTFKEY_INIT->")) && !isBlank(charAt(text, 18)))
        raise(5, charAt(text, 18));
    if (has(l + QStringLiteral("_DMTFKEY->")) && !isBlank(charAt(text, 13)))
        raise(6, charAt(text, 13));
    // Likewise "L1_NUMBER_FORMAT_DTMF->" is 23 characters, so rest(23) is the trimmed number after
    // it.
    if (has(l + QStringLiteral("_NUMBER_FORMAT_DTMF->")) && !rest(23).isEmpty())
        raise(7, rest(23));
    if (has(l + QStringLiteral("_NUMBER_FORMAT_FSK->")) && !rest(22).isEmpty())
        raise(8, rest(22));
    if (has(l + QStringLiteral("_INDEX_PHONE->")) && !rest(16).isEmpty())
        raise(9, rest(16));
    if (has(l + QStringLiteral("_DETECT_PHONE->")) && !rest(17).isEmpty())
        raise(10, rest(17));
    if (has(l + QStringLiteral("_STATUS_DIALTONE")))
        raise(11);
    if (has(l + QStringLiteral("_STATUS_DIALLING")))
        raise(12);
    if (has(QStringLiteral("_OFF_HOOK")))
        raise(13);
    if (has(l + QStringLiteral("_CALLER_FSK")))
        raise(14);
    if (has(l + QStringLiteral("_CALLER_DTMF")))
        raise(15);
    // "L1_RING_COUNT->3" puts the count at position 16; a text ending at the arrow gives a blank
    // count.
    if (has(l + QStringLiteral("_RING_COUNT->")))
        raise(16, charAt(text, 16));
    for (const auto &[tag, kind] : {std::pair{QStringLiteral("_REC_FILE_START->"), 17},
                                    std::pair{QStringLiteral("_REC_FILE_STOP->"), 18}}) {
        if (!has(l + tag))
            continue;
        // The payload starts after the first arrow; up to '#' is the file name and up to 10
        // characters after it go in extra: "a.wav#00:01:05" gives "a.wav" and "00:01:05".
        const QString payload = text.mid(text.indexOf(u"->") + 2);
        const qsizetype hash = payload.indexOf(u'#');
        raise(kind, hash < 0 ? payload : payload.left(hash), hash < 0 ? QString() : payload.mid(hash + 1, 10));
    }
    return m;
}

bool applyDataTag(DataSlots &dataSlots, int dataTag, const QString &text)
{
    if (dataTag == kDataEnd) {
        // The end tag sets the status only when slot 6, the name slot, is empty, and returns true
        // to mark the block complete.
        if (dataSlots[6].isEmpty())
            dataSlots[kStatusSlot] = afterArrow(text, 20);
        return true;
    }
    const QString value = afterArrow(text, kSlotTags[dataTag].kept);
    dataSlots[dataTag] = value;
    // The filter id sets the status from its letters, first match in the order D, E, R, I: "R12"
    // gives "Recebida".
    if (dataTag == 0) {
        if (value.contains(u'D'))
            dataSlots[kStatusSlot] = QStringLiteral("Discando...");
        else if (value.contains(u'E'))
            dataSlots[kStatusSlot] = QStringLiteral("Efetuada");
        else if (value.contains(u'R'))
            dataSlots[kStatusSlot] = QStringLiteral("Recebida");
        else if (value.contains(u'I'))
            dataSlots[kStatusSlot] = QString::fromUtf8("Não identificada");
    }
    return false;
}

} // namespace tivor::repeater
