// The three datagram kinds of the repeater protocol. Every datagram is
// 150 bytes of Windows-1252 text; everything after the first "@" is "K"
// filler. These are pure functions: the link adds sockets on top.
#pragma once

#include <QByteArray>
#include <QString>

namespace tivor::repeater {

inline constexpr int kPacketSize = 150;

// "I" + address + "P" + port + "VZ" + "T"/"F" + "@", filled with "K".
QByteArray callFrame(const QString &localIp, int localPort, bool peerFlag);
// "~Finalizada@" and 138 "K".
QByteArray finishFrame();
// "&&" + trimmed text + "@", filled with "K". A text of 147 bytes or more
// gives a frame of 150 bytes or more that goes out unpadded at its full
// length, and so is discarded by every receiver.
QByteArray dataFrame(const QString &text);

// Removes characters up to 0x20 at both ends (not Unicode blanks: 0xA0
// is a character like any other here).
QString trimControl(QStringView text);

// The values a call frame carries, starting from the link's current ones.
struct CallFrameValues {
    QString remoteIp;
    int remotePort = 0;
    bool peerFlag = false;
};

// Walks a call frame ("I" address "P" port "V" "Z" flag "@"); values the
// frame does not carry stay as given.
CallFrameValues parseCallFrame(QStringView text, CallFrameValues current);

// Decimal digits only, for ports, at most 65535; anything else is not a
// port.
std::optional<int> parsePort(QStringView text);

// Whether a port read from the wire can be sent to.
constexpr bool isUsablePort(int port)
{
    return port >= 1 && port <= 65535;
}

} // namespace tivor::repeater
