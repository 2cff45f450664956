/*
 * Turns FSK-demodulated caller ID messages into CallerId values, and feeds audio blocks to two
 * demodulators. process gates each block by level and by its dominant frequency, then runs both
 * the Bell 202 and V.23 receivers on it. Every message they complete goes to parseCallerIdMessage,
 * which reads the SDMF or MDMF layout and rejects any message whose fields are inconsistent.
 */
#include "calleriddetector.h"

#include <spandsp.h>

#include <algorithm>
#include <cctype>

namespace tivor::controls {
namespace {

bool allDigits(const std::string &text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool printable(const std::string &text)
{
    // Control bytes fail, while bytes at 0x80 and above pass, so non-ASCII names are kept.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x20 && c != 0x7F; });
}

// The one-letter absence codes of MDMF; nothing for anything else.
std::optional<char> absenceCode(const std::string &value)
{
    if (value == "P" || value == "O")
        return value[0];
    return std::nullopt;
}

} // namespace

std::optional<CallerId> parseCallerIdMessage(std::span<const uint8_t> message)
{
    // A message needs a type byte, a length byte and at least one body byte; bytes after the
    // declared body are not read.
    if (message.size() < 3)
        return std::nullopt;
    const uint8_t type = message[0];
    const std::size_t length = message[1];
    if (length + 2 > message.size())
        return std::nullopt;
    const auto body = message.subspan(2, length);
    CallerId id;
    if (type == CLASS_SDMF_CALLERID) {
        if (body.size() < 9)
            return std::nullopt;
        // Example: an SDMF body of 15 bytes gives an 8-byte date-time and a 7-byte number.
        id.dateTime.assign(body.begin(), body.begin() + 8);
        id.callerNumber.assign(body.begin() + 8, body.end());
        // SDMF has no absence field: the code stands in the number's place.
        if (const auto code = absenceCode(id.callerNumber)) {
            id.numberAbsent = *code;
            id.callerNumber.clear();
        }
    } else if (type == CLASS_MDMF_CALLERID) {
        // Fields: type, length, body; a field running past the end spoils
        // the message.
        std::size_t pos = 0;
        while (pos < body.size()) {
            if (pos + 2 > body.size())
                return std::nullopt;
            const uint8_t field = body[pos];
            const std::size_t fieldLength = body[pos + 1];
            // Example: a field at pos 0 with length 7 needs 9 bytes of body and moves pos to 9.
            if (pos + 2 + fieldLength > body.size())
                return std::nullopt;
            const std::string value(body.begin() + static_cast<std::ptrdiff_t>(pos + 2),
                                    body.begin() + static_cast<std::ptrdiff_t>(pos + 2 + fieldLength));
            switch (field) {
            case MCLASS_DATETIME: id.dateTime = value; break;
            case MCLASS_CALLER_NUMBER: id.callerNumber = value; break;
            case MCLASS_DIALED_NUMBER: id.calledNumber = value; break;
            case MCLASS_CALLER_NAME: id.name = value; break;
            case MCLASS_ABSENCE1:
            case MCLASS_ABSENCE2: {
                const auto code = absenceCode(value);
                if (!code)
                    return std::nullopt;
                (field == MCLASS_ABSENCE1 ? id.numberAbsent : id.nameAbsent) = *code;
                break;
            }
            // Unknown field types are skipped by their length.
            default: break;
            }
            pos += 2 + fieldLength;
        }
    } else {
        return std::nullopt;
    }
    // The date-time is optional, but when present it is exactly eight digits.
    if (!id.dateTime.empty() && (id.dateTime.size() != 8 || !allDigits(id.dateTime)))
        return std::nullopt;
    // A number or its reason for absence; a message with both is garbled.
    if (id.numberAbsent ? !id.callerNumber.empty() : !allDigits(id.callerNumber))
        return std::nullopt;
    if (id.nameAbsent && !id.name.empty())
        return std::nullopt;
    if (!id.calledNumber.empty() && !allDigits(id.calledNumber))
        return std::nullopt;
    if (!printable(id.name))
        return std::nullopt;
    return id;
}

const char *absenceReason(char code)
{
    // Any other code gives an empty string.
    return code == 'P' ? "private" : code == 'O' ? "out of area" : "";
}

std::vector<CallerId> CallerIdDetector::process(std::span<const int16_t> block, float levelDb,
                                                double firstFrequency) noexcept
{
    std::vector<CallerId> found;
    // Below the level floor both receivers are rebuilt once, on the first quiet block, so a
    // half-received message is dropped and the next one starts clean.
    if (levelDb < kMinLevelDb) {
        if (!quiet_) {
            bell202_ = FskReceiver(FskReceiver::Standard::Bell202);
            v23_ = FskReceiver(FskReceiver::Standard::V23);
            quiet_ = true;
        }
        return found;
    }
    quiet_ = false;
    const bool inBand = firstFrequency >= kBandLowHz && firstFrequency <= kBandHighHz;
    // Out of band with no receiver mid-message, the block is skipped. A busy receiver keeps
    // getting blocks, so a message already under way is finished.
    if (!inBand && !bell202_.busy() && !v23_.busy())
        return found;
    // Every block goes to both receivers, so results from Bell 202 come before those from V.23.
    for (FskReceiver *receiver : {&bell202_, &v23_}) {
        for (const std::vector<uint8_t> &message : receiver->process(block)) {
            if (auto id = parseCallerIdMessage(message))
                found.push_back(std::move(*id));
        }
    }
    return found;
}

} // namespace tivor::controls
