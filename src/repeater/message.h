// Reading one message text of the repeater protocol: the "~", "^" and "|"
// markers, the tag table in its order, and the call data block's slots.
// Pure functions; the link applies what they find, in the same order.
#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace tivor::repeater {

enum class Marker { Finish, Call, HangUp }; // "~", "^", "|"

struct WalkedMessage {
    QString text;           // up to the first "@", markers removed, trimmed
    QList<Marker> markers;  // in the order they appear
    bool finishSeen = false;
};

WalkedMessage walkMessage(QStringView message);

// One pending event of the link's mailbox. Kinds: 1 plain text, 2 hand-
// shake, 3 repeater removed, 4 data block, 5-6 key, 7-8 formatted number,
// 9 index phone, 10 detect phone, 11-15 status, 16 ring, 17-18 recording.
struct MailboxEvent {
    int kind = 0;
    QString text;
    QString extra;
    QString line;
};

inline constexpr int kDataSlotCount = 21;
inline constexpr int kStatusSlot = 20;
inline constexpr int kDataEnd = -1; // "DATA_FILTER_ID_END->"
using DataSlots = std::array<QString, kDataSlotCount>;

// What the tag table finds in a message, for a link of this line and
// role. Client-only rows are not examined in the host role; "PING" stops
// the rows after it; at most one "DATA_" row matches.
struct TagMatches {
    std::optional<std::pair<QString, int>> handshake; // address, port
    bool ping = false;
    bool ipRemoved = false;
    bool ipInserted = false;
    bool connectedWithSuccess = false;
    std::optional<int> dataTag; // slot 0..13 or kDataEnd
    // The last matching line-event row (kinds 5-18), if any raised one.
    std::optional<MailboxEvent> lineEvent;
};

TagMatches matchTags(const QString &text, int line, bool host);

// Stores a "DATA_" message in its slot. Returns true for the block's end,
// which raises the data-block event.
bool applyDataTag(DataSlots &dataSlots, int dataTag, const QString &text);

} // namespace tivor::repeater
