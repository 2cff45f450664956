// libFuzzer target: any bytes as what a phone sends, split into lines as
// the server splits them, each decoded and parsed; the parse must hold
// its own invariants.
#include "bridge/phoneline.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tivor::bridge;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    qsizetype at = 0;
    while (at <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            end = bytes.size();
        const std::optional<QString> line = decodePhoneLine(bytes.sliced(at, end - at));
        at = end + 1;
        if (!line)
            continue;
        const PhoneMessage m = parsePhoneLine(*line);
        // A number is at most 30 characters, two hyphens added for 8 and 9.
        if (m.record.FONE.size() > kNumberLength)
            std::abort();
        if (m.startsDelivery() && m.kind == PhoneMessage::Kind::Call && !m.record.isCall())
            std::abort();
        if (m.display && m.display->fone.size() > 11)
            std::abort();
        if (m.kind == PhoneMessage::Kind::Close && !line->isEmpty())
            std::abort();
    }
    return 0;
}
