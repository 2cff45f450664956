// The state of one line, as the line rules, number capture, formatting
// and recording share it. Counts are of level events, not of time: one
// event per analysed block of the line's audio.
#pragma once

#include "numberparts.h"

#include <QString>

#include <cstdint>

namespace tivor::monitor {

enum class LineState : std::uint8_t { DialTone = 0, Dialling = 1, Waiting = 2, Ringing = 3, Identified = 4, Ready = 5 };

// The status label's words, by user-interface language (1 Portuguese,
// 2 English, 3 Spanish).
QString lineStateName(LineState state, int language);

// The line rules' own state.
struct Supervision {
    LineState lineState = LineState::DialTone;
    int level = 0;
    int lastLevel = 0;
    double freq1 = 0;
    double freq2 = 0;
    std::uint8_t dialToneArmed = 0; // 2: the dial-tone rule may fire
    std::uint8_t rearmToneArmed = 0;
    bool quietDone = false;
    int loudness = 0;
    int quietLimit = 0;
    int quietCount = 0;
    int quietFactor = 3;
    int dialToneHold = 25;
    int dialToneCount = 0;
    int dialToneHits = 0;
    int dialToneWindow = 0;
    int ringCount = 0;
    bool ringSeen = false;
    int sinceRing = 0;
    int ringingCount = 0;
    int identifiedCount = 0;
    // Heartbeat ticks an identified call has waited with nothing recorded;
    // a ring starts the wait again.
    int identifiedWaitTicks = 0;
    int autoVolumeCount = 0;
    bool autoVolumeDone = false;
};

// Owned by the recording rules, read and written by the line rules.
struct RecordingState {
    bool recActive = false;
    bool recPaused = false;
    int silenceSeconds = 0;
    int armTicks = 0;
    int voiceHits = 0; // wraps to 0 after 10
    bool voiceArmed = false;
    bool hangUpPending = false;
    int hangUpQuiet = 0;
    bool privateNumber = false; // the line's number is on the private list: not recorded
};

// Owned by number capture and formatting.
struct NumberState {
    bool callerIdActive = false;
    bool dialledCall = false;
    QString rawDigits;
    QString plainDigits;
    QString dialledNumber;
    NumberParts parts;
    QString formattedNumber;
};

struct LineData {
    Supervision supervision;
    RecordingState recording;
    NumberState number;
};

} // namespace tivor::monitor
