// A LineHooks that writes down what the rules asked for, one line each.
#pragma once

#include "monitor/linehooks.h"

#include <QStringList>

namespace tivor::monitor {

// Each hook that matters is written to calls as "verb line details", for tests to filter by
// prefix; startArming and resetWatchdog are only counted, and the bit-rate, stop-arming and
// auto-volume hooks do nothing.
class RecordingHooks : public LineHooks {
public:
    void send(int line, const QString &text, EventSwitch) override { calls << QString("send %1 %2").arg(line).arg(text); }
    bool linkOn(int) override { return link; }
    void stopRecording(int line, const QString &reason) override { calls << QString("stop %1 %2").arg(line).arg(reason); }
    void startRecording(int line) override { calls << QString("record %1").arg(line); }
    void enableBitRate(int) override {}
    void resumeRecording(int line) override { calls << QString("resume %1").arg(line); }
    void startArming(int) override { ++armings; }
    void stopArming(int) override {}
    void clearLine(int line) override { calls << QString("clear %1").arg(line); }
    void applyVolume() override { calls << "volume"; }
    void autoVolume(int, int) override {}
    void resetWatchdog() override { ++watchdogResets; }
    void writeTextFiles(int line, const QString &index) override { calls << QString("text %1 %2").arg(line).arg(index); }
    void checkPrivateNumbers() override { calls << "private"; }
    // Fixed answers for the time, the record identifier and the recording length.
    QString callStartTime(int) override { return "09:15:00"; }
    QString recordIdentifier(int) override { return "R0001"; }
    int recordingSeconds(int) override { return recordingLength; }
    // Answers from privateNumbers, which starts empty, so no number is private unless a test fills
    // it.
    bool isPrivateNumber(const QString &number) override { return privateNumbers.contains(number); }
    void dialledCall(int line, const QString &area, const QString &phone) override
    {
        // Written as "dialled line (area)phone", the form the capture tests look for.
        calls << QString("dialled %1 (%2)%3").arg(line).arg(area, phone);
    }

    QStringList calls;
    QStringList privateNumbers;
    int recordingLength = 0;
    // The link reads as on unless a test turns it off.
    bool link = true;
    int armings = 0;
    int watchdogResets = 0;
};

} // namespace tivor::monitor
