// The bytes of each frame kind, exactly as peers read them.
#include "repeater/frames.h"

#include <gtest/gtest.h>

using namespace tivor::repeater;

namespace {

QByteArray filled(QByteArray head)
{
    return head + QByteArray(kPacketSize - head.size(), 'K');
}

TEST(Frames, GoldenBytes)
{
    EXPECT_EQ(callFrame("192.168.0.5", 3821, false), filled("I192.168.0.5P3821VZF@"));
    EXPECT_EQ(callFrame("127.0.0.1", 0, true), filled("I127.0.0.1P0VZT@"));
    EXPECT_EQ(finishFrame(), filled("~Finalizada@"));
    EXPECT_EQ(finishFrame().count('K'), 138);
    EXPECT_EQ(dataFrame("  L1_RING_COUNT->1\r\n"), filled("&&L1_RING_COUNT->1@"));
    // Windows-1252, one byte per character; unknown characters become "?".
    EXPECT_EQ(dataFrame(QString::fromUtf8("DATA_NAME->José € ★")), filled("&&DATA_NAME->Jos\xE9 \x80 ?@"));
}

TEST(Frames, TextLengthLimit)
{
    const QString longest(147, u'x');
    EXPECT_EQ(dataFrame(longest).size(), kPacketSize);
    EXPECT_EQ(dataFrame(longest).back(), '@');
    // 148 characters and more: sent unpadded, longer than any receiver takes.
    EXPECT_EQ(dataFrame(QString(148, u'x')).size(), 151);
    EXPECT_EQ(dataFrame(QString(300, u'x')).size(), 303);
}

TEST(Frames, TrimRemovesControlCharactersOnly)
{
    EXPECT_EQ(trimControl(u"\t\r\n x y \x01\x1f"), "x y");
    EXPECT_EQ(trimControl(QString(QChar(0xA0)) + "x"), QString(QChar(0xA0)) + "x");
    EXPECT_EQ(trimControl(u"   "), "");
}

TEST(Frames, CallFrameWalk)
{
    const CallFrameValues start{"127.0.0.1", 6511, true};
    const struct {
        const char *text;
        CallFrameValues expected;
    } rows[] = {
        {"I192.168.0.5P3821VZF@KKKK", {"192.168.0.5", 3821, false}},
        {"I10.0.0.2P6512VZT@", {"10.0.0.2", 6512, true}},
        {"I10.0.0.2P65x2VZT@", {"10.0.0.2", 0, true}},   // unreadable port: 0
        {"I10.0.0.2P6512", {"10.0.0.2", 0, true}},        // port never converted
        {"I10.0.0.2", {"10.0.0.2", 6511, true}},          // no port: kept
        {"I10.0.0.2P1VZ@", {"10.0.0.2", 1, false}},       // "Z" clears the flag
        {"I@10.0.0.2P1VZT", {"", 6511, true}},            // "@" ends the walk
    };
    for (const auto &row : rows) {
        const auto got = parseCallFrame(QString::fromLatin1(row.text), start);
        EXPECT_EQ(got.remoteIp, row.expected.remoteIp) << row.text;
        EXPECT_EQ(got.remotePort, row.expected.remotePort) << row.text;
        EXPECT_EQ(got.peerFlag, row.expected.peerFlag) << row.text;
    }
}

} // namespace
