// FSK caller ID on one 8 kHz channel: Bell 202 and V.23 receivers listen
// side by side, all the time; SDMF and MDMF messages are read. A message
// is reported only when its checksum is right and its fields are sane
// (a digits-only number, a numeric date, a printable name): the receiver
// can pass a garbled message, and a wrong number is worse than none.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fskreceiver.h"

namespace tivor::controls {

struct CallerId {
    std::string name;
    std::string callerNumber;
    std::string calledNumber;
    std::string dateTime; // MMDDhhmm
    // Why the number or the name is absent: 'P' private, 'O' out of area,
    // 0 when it is given or no reason came. The absence codes are never
    // the number or the name themselves.
    char numberAbsent = 0;
    char nameAbsent = 0;
};

// "private", "out of area", or empty for any other code.
const char *absenceReason(char code);

// Reads one whole message (type, length, fields, without the checksum);
// nothing when it is not a sane caller-ID message.
std::optional<CallerId> parseCallerIdMessage(std::span<const uint8_t> message);

class CallerIdDetector {
public:
    // Blocks quieter than kMinLevelDb are not listened to: nothing that
    // soft is a caller ID, and the other line of the card leaks in 60 dB
    // below its own level.
    static constexpr float kMinLevelDb = -50.0f;
    // A block whose strongest frequency lies outside 1000-2400 Hz carries
    // no caller ID tones (marks, spaces, the seizure's alternation); it is
    // skipped unless a receiver is in the middle of a byte or a message.
    static constexpr double kBandLowHz = 1000, kBandHighHz = 2400;
    std::vector<CallerId> process(std::span<const int16_t> block, float levelDb, double firstFrequency) noexcept;

private:
    FskReceiver bell202_{FskReceiver::Standard::Bell202};
    FskReceiver v23_{FskReceiver::Standard::V23};
    bool quiet_ = false;
};

} // namespace tivor::controls
