// How ALSA mixer elements become destinations, sources and controls, on
// descriptions of typical cards; and a machine without cards.
#include "recording/alsamixer.h"
#include "recording/tformopc.h"
#include "support/qtprinters.h"

#include <gtest/gtest.h>

using namespace tivor;
using namespace tivor::recording;

namespace {

// Writes each control as Kind:name:channels, plus ":items" joined with | when it has items. The
// kinds table must keep the enum's order, since the enum's integer value indexes it.
QStringList describe(const MixerLine &line)
{
    QStringList out;
    for (const MixerControl &c : line.controls) {
        static const char *kinds[] = {"Volume", "Mute", "Multiplexer", "OnOff"};
        out.append(QString::fromLatin1(kinds[static_cast<int>(c.kind)]) + ":" + c.name + ":"
                   + QString::number(c.channels) + (c.items.isEmpty() ? QString() : ":" + c.items.join('|')));
    }
    return out;
}

TEST(AlsaMapping, CardWithLineInAndMicMultiplexer)
{
    // Two destinations come out, the recording one first with waveIn set. Capture's switch becomes
    // its Mute, named "Mudo", and Capture Source its multiplexer; the source's three items also
    // become its three connections, in that order.
    const QList<AlsaElement> elements = {
        {"Master", 0, false, false, true, true, false, {}, 2},
        {"Capture", 0, true, true, false, false, false, {}, 2},
        {"Capture Source", 0, false, false, false, false, true, {"Mic", "Line", "CD"}, 2},
        {"Mic", 0, false, false, true, true, false, {}, 2},
        {"Line", 0, true, false, false, false, false, {}, 2},
        {"Mic Boost", 0, true, false, false, false, false, {}, 2},
    };
    const AlsaMapping map = mapAlsaElements(elements);
    ASSERT_EQ(map.destinations.size(), 2);
    const MixerDestination &rec = map.destinations[0];
    EXPECT_TRUE(rec.line.waveIn);
    EXPECT_EQ(describe(rec.line),
              (QStringList{"Volume:Volume:2", "Mute:Mudo:2", "Multiplexer:Capture Source:1:Mic|Line|CD"}));
    ASSERT_EQ(rec.connections.size(), 3);
    EXPECT_EQ(rec.connections[0].name, "Mic");
    EXPECT_TRUE(describe(rec.connections[0]).isEmpty()); // the mic has no capture gain of its own
    EXPECT_EQ(describe(rec.connections[1]), QStringList{"Volume:Volume:2"});
    EXPECT_EQ(describe(map.destinations[1].line), (QStringList{"Volume:Volume:2", "OnOff:Mic Boost:1"}));
    EXPECT_FALSE(map.destinations[1].line.waveIn);

    // The keys trace as destination, connection (-1 for the destination line itself) and control
    // index. So {0,-1,1} is the recording line's second control, its Mute; {0,1,0} is the Line
    // connection's volume; {1,-1,1} is Mic Boost on the second destination.
    const AlsaBinding mute = map.bindings.value(addressKey({0, -1, 1}));
    EXPECT_EQ(mute.element, "Capture");
    EXPECT_EQ(mute.kind, AlsaBinding::Kind::CaptureSwitchAsMute);
    EXPECT_EQ(map.bindings.value(addressKey({0, 1, 0})).element, "Line");
    EXPECT_EQ(map.bindings.value(addressKey({1, -1, 1})).kind, AlsaBinding::Kind::BoostGain);
}

TEST(AlsaMapping, UsbCodecWithOneCaptureVolume)
{
    // With only Mic giving capture volume, the recording line has no controls of its own. Mic
    // becomes its one connection, with one-channel volume and mute, and Auto Gain Control lands as
    // an on/off switch on the second destination.
    const QList<AlsaElement> elements = {
        {"Speaker", 0, false, false, true, true, false, {}, 2},
        {"Mic", 0, true, true, false, false, false, {}, 1},
        {"Auto Gain Control", 0, false, false, false, true, false, {}, 1},
    };
    const AlsaMapping map = mapAlsaElements(elements);
    const MixerDestination &rec = map.destinations[0];
    EXPECT_TRUE(describe(rec.line).isEmpty());
    ASSERT_EQ(rec.connections.size(), 1);
    EXPECT_EQ(rec.connections[0].name, "Mic");
    EXPECT_EQ(describe(rec.connections[0]), (QStringList{"Volume:Volume:1", "Mute:Mudo:1"}));
    EXPECT_EQ(describe(map.destinations[1].line), QStringList{"OnOff:Auto Gain Control:1"});
}

TEST(AlsaMixers, AMachineWithoutCardsHasNoMixer)
{
    auto alsa = std::make_shared<AlsaMixers>();
    // Runs only where no sound card is found; elsewhere the test is skipped.
    if (alsa->deviceCount() > 0)
        GTEST_SKIP() << "this machine has a sound card";
    EXPECT_EQ(alsa->open(0), nullptr);
    HeadlessDialogs dialogs;
    TFormOpc options(alsa, dialogs, {0, true, {}});
    // Opening the options form without a mixer shows exactly one message, and the capture list
    // holds only the default driver entry.
    options.FormCreate();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, "Não há mixer presente no seu sistema !");
    EXPECT_EQ(options.captureList(), QStringList{"Driver padrão (0)"});
}

} // namespace
