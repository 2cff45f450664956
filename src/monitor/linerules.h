// The line state machine of one line: from the level, spectrum and tone
// events of its decoder to the line's state, ring count, dial tone and
// off-hook, and the messages and recording commands they cause. Every
// threshold counts level events of this line, not seconds.
//
// The rules of line 1 of the monitor of lines 1 and 2 are the reference;
// line 2 and the other monitors differ by the table of LineTraits.
#pragma once

#include "linehooks.h"
#include "linestate.h"
#include "monitortraits.h"
#include "textfield.h"

#include "platform/clock.h"

#include <QObject>

namespace tivor::monitor {

// The monitor's settings the rules read.
struct LineSettings {
    bool offHookRecording = false;       // "CheckOffHook"
    bool autoRecording = false;          // "CheckAutoRec"
    bool dialToneStopsRecording = true;  // "CheckOffTom"
    bool ringStopsRecording = false;     // "CheckOffRing"
    bool usbCodecDetected = false;
    int lineCount = 2;
    int offHookLevelDb = -55;            // lines 3-6: "OffHook1"/"OffHook2"
    bool newCallStopsRecording = true;   // "CheckOffDial"
    bool hookSignalMode = false;         // adapter "2 Linhas USB (Control Hook)"
    bool flashEnabled = false;           // "Minha linha possui FLASH ->"
    int flashMs = 300;                   // "SpinFlash", 50..5000
};

// The line's boxes that the rules write.
struct LineBoxes {
    TextField status;    // edSTATUS: event words
    TextField hook;      // the hidden hook box
    TextField ring;      // edRing: the ring count
    TextField level;     // edDB
    TextField freq1;
    TextField freq2;
    TextField toneLabel; // the diagnostics tone label
    TextField stopTime;  // the recording stop-time label
    TextField reference; // lines 3-6: the yellow box, the level at rest
    TextField offHookReading; // lines 3-6: frequencies and level of the last off-hook, "f1:f2:dB"
};

class LineRules : public QObject {
    Q_OBJECT
public:
    LineRules(int line, const LineTraits &traits, LineData &data, const LineSettings &settings, LineHooks &hooks,
              Clock &clock = systemClock(), QObject *parent = nullptr);

    LineBoxes &boxes() { return boxes_; }
    const LineBoxes &boxes() const { return boxes_; }
    // The line's digit box (EdSeq), which number capture and formatting
    // write; the rules clear it. A box of the rules' own until set.
    void setDigitBox(TextField &box) { digitBox_ = &box; }
    // The line's reserve texts (the phone of the last number), which a dial
    // tone empties. A box of the rules' own until set.
    void setReserveBox(TextField &box) { reserveBox_ = &box; }

    // The dial-tone hold and quiet factor of buffer choice 0, 1, 2.
    void setBufferChoice(int choice);
    // Start: levels -60, frequencies 0, quiet done, auto volume to redo.
    void start(bool firstStart);

    void onPeak(float value);
    void onSpectrum(double first, double second);
    void onTone(int identifier);

    // The status box emptied, and with it the two frequency boxes.
    void clearStatus();
    // Lines 3-6: a dialled number was accepted; three dial tones within 30
    // events now mean the exchange re-armed the line.
    void armRearmTone();

private:
    QString prefix() const { return QStringLiteral("L%1_").arg(traits_.absoluteLine); }
    void dialTone(int identifier);
    void ring();
    void cancelIdentified();
    void rearmTone();
    void onPeakHookMode();
    void hookPattern();
    void onHook();
    void flashTick();
    void voice();

    int referenceMisses_ = 0;
    int rearmHits_ = 0;
    int rearmWindow_ = 0;

    int line_;
    const LineTraits &traits_;
    LineData &data_;
    const LineSettings &settings_;
    LineHooks &hooks_;
    LineBoxes boxes_;
    TextField ownDigitBox_;
    TextField *digitBox_ = &ownDigitBox_;
    TextField ownReserveBox_;
    TextField *reserveBox_ = &ownReserveBox_;
    // Hook-signal mode: two pattern flags with their ages, the flash.
    struct HookSignals {
        bool flag1 = false, flag2 = false;
        int count1 = 0, count2 = 0;
        bool flashStart = false;
        int flashCount = 0;
        int startAfterIdentification = -1; // events until the request fires; -1 idle
        int flashTicks = 0;
    } hook_;
    Timer *flashTimer_; // TimerFlashSTOP
};

} // namespace tivor::monitor
