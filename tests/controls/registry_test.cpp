// Control plugins and their registration: a class is creatable only once
// its plugin is registered and still there.
#include "controls/controlfactory.h"
#include "controls/tphonetonedecoder.h"
#include "controls/tspectrumview.h"
#include "controls/twaveexctrl.h"
#include "support/privatebus.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tivor;
using namespace tivor::controls;

namespace {

// Each test points TIVORLINE_REGISTRY at a file in its own temporary folder and copies the three
// plugin files there. Registrations therefore start absent and never touch other tests, and
// TearDown puts the saved value back.
class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = qgetenv("TIVORLINE_REGISTRY");
        qputenv("TIVORLINE_REGISTRY", dir.filePath("registry.ini").toLocal8Bit());
        for (const char *file : {kToneDecoderFile, kSpectrumViewFile, kWaveCaptureFile})
            ASSERT_TRUE(QFile::copy(test::binDir() + "/" + file, dir.filePath(file)));
    }
    void TearDown() override { qputenv("TIVORLINE_REGISTRY", saved); }

    // Runs the registration tool, waits for it to finish and returns its exit code. The tests
    // expect 0 on success, 1 for a file that is missing or not a plugin, and 2 with no arguments;
    // "/u" unregisters.
    int regsvr(const QStringList &args)
    {
        QProcess p;
        p.start(test::binDir() + "/tivor-regsvr", args);
        p.waitForFinished();
        return p.exitCode();
    }

    QTemporaryDir dir;
    QByteArray saved;
};

TEST_F(Registry, UnregisteredClassesRaiseTheErrorUntilRegistered)
{
    // The result is deleted inside the check, so a creation that wrongly succeeds does not leak
    // the object.
    EXPECT_THROW(delete createToneDecoder(nullptr), ControlNotRegistered);
    try {
        createSpectrumView(nullptr);
    } catch (const ControlNotRegistered &e) {
        // The exception names the class that was refused.
        EXPECT_EQ(e.classId(), TSpectrumView::kClassId);
    }

    for (const char *file : {kToneDecoderFile, kSpectrumViewFile, kWaveCaptureFile})
        EXPECT_EQ(regsvr({dir.filePath(file), "/s"}), 0) << file;
    std::unique_ptr<TPhoneToneDecoder> decoder(createToneDecoder(nullptr));
    std::unique_ptr<TSpectrumView> view(createSpectrumView(nullptr));
    // Wave capture alone needs a shared set of audio devices besides its parent.
    std::unique_ptr<TWaveExCtrl> capture(createWaveCapture(std::make_shared<AudioDevices>(), nullptr));
    EXPECT_TRUE(decoder && view && capture);

    // Unregistering one class makes it fail again; the others stay.
    EXPECT_EQ(regsvr({dir.filePath(kSpectrumViewFile), "/s", "/u"}), 0);
    EXPECT_THROW(createSpectrumView(nullptr), ControlNotRegistered);
    EXPECT_NO_THROW(delete createToneDecoder(nullptr));
}

TEST_F(Registry, WhatIsNotAPluginIsRefused)
{
    QFile text(dir.filePath("notes.tvx"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a library");
    text.close();
    EXPECT_EQ(regsvr({dir.filePath("notes.tvx"), "/s"}), 1);
    EXPECT_EQ(regsvr({dir.filePath("missing.tvx"), "/s"}), 1);
    EXPECT_EQ(regsvr({test::binDir() + "/tivor-regsvr", "/s"}), 1); // an executable, not a plugin
    EXPECT_EQ(regsvr({}), 2);
}

TEST_F(Registry, RegisteredPluginThatIsGoneIsNotCreatable)
{
    const QString moved = dir.filePath("elsewhere.tvx");
    ASSERT_EQ(regsvr({dir.filePath(kToneDecoderFile), "/s"}), 0);
    // Not loaded yet in this process: remove it before the first creation.
    ASSERT_TRUE(QFile::rename(dir.filePath(kToneDecoderFile), moved));
    // The registration still names the old path, but the file has gone, so creation must be
    // refused instead of loading anything.
    EXPECT_THROW(createToneDecoder(nullptr), ControlNotRegistered);
}

} // namespace
