// The sound-card options over virtual cards: lists, capture device number,
// input selection in both mixer styles, volumes, boosts, and the system
// without a mixer.
#include "recording/tformopc.h"
#include "recording/virtualmixer.h"
#include "support/qtprinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tivor;
using namespace tivor::recording;

namespace {

// The fixture writes four virtual cards into a temporary profile file and then builds
// VirtualMixers on that file's path. Each test then gets its options form from options().
class Options : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every card has the same source and the same three inputs. Only the mixer style ("mux" or
        // "mute") and the channel count differ, and the style decides whether the input is chosen
        // through a Multiplexer control or through mute switches.
        auto card = [this](const char *name, const char *style, const char *channels) {
            ini.writeString(QString::fromUtf8(name), u"Source", u"fifo:/tmp/none");
            ini.writeString(QString::fromUtf8(name), u"MixerStyle", QString::fromLatin1(style));
            ini.writeString(QString::fromUtf8(name), u"Channels", QString::fromLatin1(channels));
            ini.writeString(QString::fromUtf8(name), u"Inputs", u"Line In,Microfone,CD");
        };
        // The order fixes the device indexes the tests use: 0 is the mux card, 1 the mute card, 2
        // the mono card and 3 the card whose name hides the input list.
        card("Placa Mux", "mux", "2");
        card("Placa Mute", "mute", "2");
        card("Placa Mono", "mux", "1");
        card("Usb Audio Codec Virtual", "mux", "2");
        mixers = std::make_shared<VirtualMixers>(ini.path());
    }

    // autoConfig is set before FormCreate, so creation and the later device changes see the chosen
    // value.
    std::unique_ptr<TFormOpc> options(int pair = 0, bool selectsInputs = true, bool autoConfig = true)
    {
        auto o = std::make_unique<TFormOpc>(mixers, dialogs, TFormOpc::Settings{pair, selectsInputs, {}});
        o->autoConfig = autoConfig;
        o->FormCreate();
        return o;
    }

    // dir is declared before ini because members are built in declaration order, and ini's
    // initializer needs dir's path.
    QTemporaryDir dir;
    ProfileFile ini{dir.filePath("VirtualCards.ini")};
    std::shared_ptr<VirtualMixers> mixers;
    // Records dialogs instead of showing them; tests read them back through shown().
    HeadlessDialogs dialogs;
};

TEST_F(Options, DeviceAndCaptureLists)
{
    auto o = options();
    EXPECT_EQ(o->deviceList(), (QStringList{"Placa Mux", "Placa Mute", "Placa Mono", "Usb Audio Codec Virtual"}));
    // One-channel devices are never capture devices.
    EXPECT_EQ(o->captureList(), (QStringList{"Driver padrão (0)", "Placa Mux", "Placa Mute", "Usb Audio Codec Virtual"}));
    // Index 1 ("Placa Mute") is at position 2 of the capture list, after the default driver entry
    // and "Placa Mux". The mono card at index 2 is missing from that list, so it yields -1.
    o->cbALLDriverChange(1);
    EXPECT_EQ(o->captureDeviceNumber(), 2);
    EXPECT_EQ(o->inputList(), (QStringList{"Gravação", "Line In", "Microfone", "CD"}));
    EXPECT_TRUE(o->inputListVisible());
    o->cbALLDriverChange(2);
    EXPECT_EQ(o->captureDeviceNumber(), -1);
    // "USB AUDIO CODEC" in any letter case hides the input list.
    o->cbALLDriverChange(3);
    EXPECT_FALSE(o->inputListVisible());
    // Cards exist, so no "no mixer" dialog is shown.
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// One row per branch of input selection. The multiplexer values and the mute values are both read
// from controls 0 to 2 of destination 0, in input order.
struct SelectionRow {
    const char *name;
    int device; // 0 mux, 1 mute
    bool autoConfig;
    bool selectsInputs;
    QList<int> multiplexer; // items after choosing "Microfone"; empty for a mute card
    QList<int> muted;       // mute of Line In, Microfone, CD
};

class InputSelection : public Options, public ::testing::WithParamInterface<SelectionRow> {};

TEST_P(InputSelection, ChoosingMicrofone)
{
    const SelectionRow &row = GetParam();
    auto o = options(0, row.selectsInputs, row.autoConfig);
    o->cbALLDriverChange(row.device);
    // Index 2 is "Microfone", because the input list starts with "Gravação".
    o->ComboListChange(2);
    TAudioMixer &m = o->mixer();
    const MixerLine &dest = m.destinations()[0].line;
    if (!row.multiplexer.isEmpty()) {
        QList<int> items;
        for (int c = 0; c < 3; ++c)
            items.append(m.ReadVolume(0, c).muteOrSelect);
        EXPECT_EQ(items, row.multiplexer);
        EXPECT_EQ(o->sourceStateCaption(), "Selecionar");
    } else {
        EXPECT_EQ(dest.find(ControlKind::Multiplexer), -1);
        QList<int> muted;
        for (int c = 0; c < 3; ++c)
            muted.append(m.ReadVolume(0, c).muteOrSelect);
        EXPECT_EQ(muted, row.muted);
        EXPECT_EQ(o->sourceStateCaption(), "Sem áudio");
    }
    EXPECT_EQ(o->selectedInput(), 2);
}

// Only with both autoConfig and selectsInputs on does choosing take effect. On the mux card the
// selection moves to Microfone, {0,1,0}, instead of staying on the first item. On the mute card
// Line In and CD are muted, {1,0,1}. The last lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Rows, InputSelection,
    ::testing::Values(SelectionRow{"mux_auto_older_branch", 0, true, true, {0, 1, 0}, {}},
                      SelectionRow{"mux_no_auto", 0, false, true, {1, 0, 0}, {}},
                      SelectionRow{"mux_newer_branch", 0, true, false, {1, 0, 0}, {}},
                      SelectionRow{"mute_auto_older_branch", 1, true, true, {}, {1, 0, 1}},
                      SelectionRow{"mute_no_auto", 1, false, true, {}, {0, 0, 0}},
                      SelectionRow{"mute_newer_branch", 1, true, false, {}, {0, 0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Options, VolumePositionsInMixerUnits)
{
    auto o = options();
    o->cbALLDriverChange(0);
    o->ComboListChange(2);
    // The expected units are 655 per percent: 100 gives 65500, 3 gives 1965 and 10 gives 6550. The
    // same value goes to both channels of control 1, which is Microfone.
    for (const auto &[position, units] : {std::pair{100, 65500}, {3, 1965}, {10, 6550}}) {
        o->TrackLBChange(position);
        const VolumeState v = o->mixer().ReadVolume(0, 1);
        EXPECT_EQ(v.left, units) << position;
        EXPECT_EQ(v.right, units) << position;
        EXPECT_EQ(o->volumeText(), QString::number(position) + "%");
    }
}

TEST_F(Options, BoostSwitchesAreKeptOff)
{
    auto o = options();
    o->cbALLDriverChange(0);
    // One boost row is listed, with its label built from a number and the control name.
    EXPECT_EQ(o->boostRowTexts(), QStringList{"1  Microphone Boost"});
    const ControlAddress boost = o->boostRows().first().switches.first();
    EXPECT_EQ(o->mixer().destinations()[boost.destination].line.controls[boost.control].name, "Microphone Boost");
    // The virtual card starts with it on; the options turned it off.
    TAudioMixer fresh(mixers);
    EXPECT_EQ(fresh.destinations().size(), 2);
    auto device = mixers->open(0);
    EXPECT_EQ(device->read(boost), QList<int>{0});
}

// The starting volume position depends on the pair: 10 for pair 0 and 20 for pairs 1 and 2.
TEST_F(Options, InitialVolumePositions)
{
    EXPECT_EQ(options(0)->volumePosition(), 10);
    EXPECT_EQ(options(1)->volumePosition(), 20);
    EXPECT_EQ(options(2)->volumePosition(), 20);
}

// With no cards in the file, FormCreate shows the error once and each device change shows it
// again.
TEST(OptionsWithoutMixer, TellsOncePerDeviceChange)
{
    QTemporaryDir dir;
    auto mixers = std::make_shared<VirtualMixers>(dir.filePath("VirtualCards.ini"));
    HeadlessDialogs dialogs;
    TFormOpc o(mixers, dialogs, {0, true, {}});
    o.FormCreate();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, "Não há mixer presente no seu sistema !");
    EXPECT_EQ(dialogs.shown()[0].icon, DialogIcon::Error);
    // The dialog count rises to 2 after the device change.
    o.cbALLDriverChange(-1);
    EXPECT_EQ(dialogs.shown().size(), 2);
    EXPECT_TRUE(o.inputList().isEmpty());
    EXPECT_TRUE(o.deviceList().isEmpty());
    EXPECT_EQ(o.captureDeviceNumber(), -1);
    o.TrackLBChange(50); // nothing to write to
    EXPECT_EQ(o.mixer().MixerId(), -1);
}

} // namespace

#include "recording/defaultmixers.h"
#include "recording/tformopcwindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>

namespace {

// The window mirrors the form: four devices in the combo box, and the selected card's inputs in
// the first list.
TEST_F(Options, WindowShowsTheOptions)
{
    auto o = options();
    o->cbALLDriverChange(1);
    TFormOpcWindow window(*o);
    EXPECT_EQ(window.findChild<QComboBox *>()->count(), 4);
    EXPECT_EQ(window.findChildren<QListWidget *>().first()->count(), 4); // "Gravação" and three inputs
}

TEST(DefaultMixers, VirtualCardsAreListedAfterTheRealOnes)
{
    QTemporaryDir dir;
    // The variable is saved and put back at the end, so later tests see the original home.
    const QByteArray saved = qgetenv("TIVORLINE_HOME");
    qputenv("TIVORLINE_HOME", dir.path().toLocal8Bit());
    ProfileFile(dir.filePath("VirtualCards.ini")).writeString(u"Simulador", u"Source", u"fifo:/tmp/x");
    auto mixers = defaultMixers();
    ASSERT_GE(mixers->deviceCount(), 1);
    EXPECT_EQ(mixers->open(mixers->deviceCount() - 1)->productName(), "Simulador");
    qputenv("TIVORLINE_HOME", saved);
}

} // namespace

namespace {

// Both queued calls are posted before the driver change runs.
TEST_F(Options, ChangesArrivingWhileEventsRunDoNotReenter)
{
    auto o = options();
    // Queued before the change; runs inside it, while it lets events run.
    QMetaObject::invokeMethod(o.get(), [&o] { o->cbALLDriverChange(3); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(o.get(), [&o] { o->TrackLBChange(77); }, Qt::QueuedConnection);
    o->cbALLDriverChange(1);
    // If the queued change to index 3 had been applied, it would have replaced the device and
    // hidden the input list.
    EXPECT_EQ(o->captureDeviceNumber(), 2); // still "Placa Mute"
    EXPECT_TRUE(o->inputListVisible());
    EXPECT_EQ(o->inputList().size(), 4);
    // The queued lambdas capture o by reference, so any call still waiting runs here, while o is
    // alive.
    QCoreApplication::processEvents();
}

} // namespace
