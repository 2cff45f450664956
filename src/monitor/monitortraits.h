// How the three line-pair monitors differ, and how line 2 of a pair
// differs from line 1: the one place to learn it. Every flag is named
// after the behaviour it switches; the monitor's code asks the table and
// never which pair it is.
#pragma once

#include "numberparts.h"

#include <QString>

#include <array>

namespace tivor::monitor {

// Per line of a pair.
struct LineTraits {
    int absoluteLine = 1;        // 1-6: messages, folders, text-file sections
    int minKeyLevelDb = -15;     // a DTMF key at a lower level is lost
    int completionTicks = 5;     // of TimerDigitoOk: a dialled number is complete
    int usbQuietBelowDb = -40;   // a USB codec's quiet factor applies below this level
    const char *ringWord = "RINGING "; // the status box on a ring
    bool ringTimeoutClearsStatus = true;     // at 20 events in Ringing (every line at 60)
    bool dialToneTimeoutClearsStatus = true; // at the end of DialTone
    bool dialToneAcceptsIdentifier2 = false;
    bool identifiedResetByVoiceInNormalMode = false; // else: in hook-signal mode
    bool keyLogStartsWithA = false;  // edTodos gets "A" before the key (line 2)
    bool announcesCallerIdStart = true; // "_DMTFKEY_INIT->A" (line 1) or "_DMTFKEY->A" (line 2)
    bool lettersDialledCallRecord = false; // line 2: the "Efetuada" record on completion
    bool hyphenAfterFirstOfNine = false;   // line 2: 9-8765-4321
    bool ringStopsOnlyWithoutNumber = false; // line 2: a ring stops a recording only with no number held
    bool quietByOffHookLevel = false;        // lines 3-6: quiet below the user's off-hook level
    bool sendsIdCanceled = false;            // lines 1-2: "_ID_CANCELED->", even with the box off
    const char *dialledFilter = "";          // the filter text of the outgoing call data block
    bool fskCallerIdMarksDigitBox = false;   // line 2: an FSK caller ID puts "A" in the digit box
    bool ignoresRepeatedClosingC = false;    // line 2: a "C" right after its caller ID was identified
};

struct MonitorTraits {
    const char *formClass;   // "TFormA", "TFormB", "TFormC"
    const char *section;     // "LINHAS_1e2", ...
    const char *pairName;    // "Linhas 1 e 2", ...
    std::array<LineTraits, 2> lines;

    bool hasAdapterChoice;      // "1 Linha simples", "2 Linhas simples", "2 Linhas USB (Control Hook)"
    bool hasHookSignalMode;     // the Control-Hook adapter's hook and flash signals
    bool hasBridgePage;         // Celvox intake
    bool hasKeyLog;             // edTodos1/2: every key received
    bool zeroAsA;               // a leading "0" of a short sequence starts a DTMF caller ID
    bool secondCallerId;        // an "A" during an identified call starts a new one
    bool hasCompletionTimer;    // TimerDigitoOk completes dialled numbers
    bool reexaminesDialledNumber; // every key re-examines an 8-13 digit dialled number
    bool hasRearmTone;          // three dial tones within 30 events after a dialled call
    bool hasOffHookLevels;      // "OffHook1/2": the user's off-hook level drives the quiet rule
    bool hasEuropeanFsk;        // "Ativar FSK padrão Europeu"
    bool hasAmplifier;          // "Amplificador sempre ligado", "TrackBarAmp"
    bool hasTestRecording;
    int commandTimerMs;         // TimerCMD
    bool ignoresRequestsWhileSending; // a line's requests are dropped while it has messages to send
    bool addressChangeRerunsTcpClick; // a9OnIPMonitor runs the TCP box's handler even when already ticked
    FormatRules format;
    bool hasTestsPage = false;  // "Testes": a caller ID typed by hand
    bool hasTextFiles = false;  // "Gerar arquivos txt com o nº  identificado"
    bool rearmsCapture = false; // TimerRearma restarts an idle capture now and then
    bool iconRequestShowsIcon = false; // "_ICON_VISIBLE->1" stores "IconVisible" and shows the tray icon
};

inline const MonitorTraits &traitsOfPair(int pair) // 0: lines 1-2, 1: 3-4, 2: 5-6
{
    static const LineTraits line1{1, -15, 5, -40, "RINGING ", true, true, false, false, false, true, false, false,
                                  false, false, true, ""};
    static const LineTraits line2{2, -10, 7, -55, "RINGING", false, false, true, true, true, false, true, true,
                                  true, false, true, "E", true, true};
    auto other = [](int absolute, int minLevel) {
        LineTraits t;
        t.absoluteLine = absolute;
        t.minKeyLevelDb = minLevel;
        t.quietByOffHookLevel = true;
        t.announcesCallerIdStart = absolute % 2 == 1; // the first line of its pair
        return t;
    };
    static const std::array<MonitorTraits, 3> table = {{
        {"TFormA", "LINHAS_1e2", "Linhas 1 e 2", {line1, line2},
         true, true, true, true, true, true, true, false, false, false, false, false, false, 5, false, false, {false, false},
         true, true, false, true},
        {"TFormB", "LINHAS_3e4", "Linhas 3 e 4", {other(3, -15), other(4, -10)},
         false, false, false, false, false, false, false, true, true, true, true, true, true, 100, true, true, {true, true},
         false, false, true, false},
        {"TFormC", "LINHAS_5e6", "Linhas 5 e 6", {other(5, -10), other(6, -10)},
         false, false, false, false, false, false, false, true, true, true, true, true, true, 100, true, true, {true, false},
         false, false, true, false},
    }};
    return table[static_cast<std::size_t>(pair)];
}

} // namespace tivor::monitor
