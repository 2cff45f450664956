/*
 * Builds the fixed-size text datagrams of the repeater protocol and parses call frames and port
 * numbers. Each builder converts its text to Windows-1252 and pads it with 'K' to kPacketSize;
 * parseCallFrame reads fields back with a small state machine driven by marker letters.
 */
#include "frames.h"

#include "platform/windows1252.h"

namespace tivor::repeater {
namespace {

QByteArray padded(QByteArray frame)
{
    // Frames already at or above kPacketSize are left as they are.
    if (frame.size() < kPacketSize)
        frame.append(kPacketSize - frame.size(), 'K');
    return frame;
}

} // namespace

QByteArray callFrame(const QString &localIp, int localPort, bool peerFlag)
{
    return padded(toWindows1252(u'I' + localIp + u'P' + QString::number(localPort) + QStringLiteral("VZ")
                                + (peerFlag ? u'T' : u'F') + u'@'));
}

QByteArray finishFrame()
{
    return padded("~Finalizada@");
}

QByteArray dataFrame(const QString &text)
{
    return padded("&&" + toWindows1252(trimControl(text)) + '@');
}

QString trimControl(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.sliced(begin, end - begin).toString();
}

std::optional<int> parsePort(QStringView text)
{
    // More than nine digits is refused before summing, so value cannot overflow an int.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > 65535)
        return std::nullopt;
    return value;
}

CallFrameValues parseCallFrame(QStringView text, CallFrameValues values)
{
    enum State { Start, Address, Port, AfterPort, Flag, Done };
    State state = Start;
    QString portText;
    for (QChar c : text) {
        if (state == Done)
            break;
        // After Z every character up to '@' sets the flag, so the last one decides; only 'T' means
        // true.
        if (state == Flag && c != u'@') {
            values.peerFlag = c == u'T';
            continue;
        }
        // Outside the flag field the letters I, P, V, Z and @ always switch state, so they never
        // join the address or port text; other characters outside Address and Port are ignored.
        switch (c.unicode()) {
        case u'I':
            values.remoteIp.clear();
            state = Address;
            break;
        case u'P':
            values.remotePort = 0;
            portText.clear();
            state = Port;
            break;
        case u'V':
            // A port that is not all digits or exceeds 65535 becomes 0.
            values.remotePort = parsePort(portText).value_or(0);
            state = AfterPort;
            break;
        case u'Z':
            values.peerFlag = false;
            state = Flag;
            break;
        case u'@':
            state = Done;
            break;
        default:
            if (state == Address)
                values.remoteIp += c;
            else if (state == Port)
                portText += c;
            break;
        }
    }
    return values;
}

} // namespace tivor::repeater
