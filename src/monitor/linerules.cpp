/*
 * Turns one line's decoder events into line state. onPeak handles the level, onSpectrum the two
 * frequencies and onTone the tone identifier; each updates the shared LineData supervision,
 * recording and number state, writes the line's boxes, and calls LineHooks to send messages and
 * start, stop or arm recordings. Every timeout is a count of onPeak calls, so the ringing,
 * dial-tone hold, identified and confirmation windows age only while level events arrive. In
 * hook-signal mode onPeak and onTone read hook and flash patterns from tones instead, and a timer
 * completes the flash. Writing some boxes feeds back through the constructor's connections.
 */
#include "linerules.h"

#include <cmath>
#include <cstdlib>

namespace tivor::monitor {

// Traits, data, settings and hooks are held by reference, so they must outlive this object; the
// flash timer is created through the clock with this object as its parent.
LineRules::LineRules(int line, const LineTraits &traits, LineData &data, const LineSettings &settings,
                     LineHooks &hooks, Clock &clock, QObject *parent)
    : QObject(parent),
      line_(line),
      traits_(traits),
      data_(data),
      settings_(settings),
      hooks_(hooks),
      flashTimer_(clock.createTimer(this))
{
    // flashTick counts timeouts against a wait derived from flashMs, so the real flash duration
    // depends on this interval.
    flashTimer_->setInterval(1);
    connect(flashTimer_, &Timer::timeout, this, &LineRules::flashTick);
    // Reactions to the boxes, as the window's change events had them.
    connect(&boxes_.ring, &TextField::changed, this, [this](const QString &count) {
        // The ring box is set to "0" when ringing times out and when a flash completes; empty or
        // "0" sends nothing, while any other count is sent and cancels voice arming.
        if (count.isEmpty() || count == u"0")
            return;
        hooks_.send(line_, prefix() + QStringLiteral("RING_COUNT->") + count, EventSwitch::Ring);
        data_.recording.voiceArmed = false;
        hooks_.stopArming(line_);
    });
    connect(&boxes_.hook, &TextField::changed, this, [this](const QString &text) {
        // Only these two exact texts send a status; cleared text or any other text sends nothing.
        if (text == u"OFF HOOK")
            hooks_.send(line_, prefix() + QStringLiteral("STATUS_OFF_HOOK"), EventSwitch::Ring);
        else if (text == u"ON HOOK")
            hooks_.send(line_, prefix() + QStringLiteral("STATUS_ON_HOOK"), EventSwitch::Ring);
    });
    connect(&boxes_.level, &TextField::changed, this, [this] { hooks_.resetWatchdog(); });
    // A first frequency strictly between 400 and 455, e.g. 425, resets the arm ticks and reapplies
    // automatic volume at the current level; text that does not parse as a number is ignored.
    connect(&boxes_.freq1, &TextField::changed, this, [this](const QString &text) {
        bool ok = false;
        const double f = text.toDouble(&ok);
        if (ok && f > 400 && f < 455) {
            data_.recording.armTicks = 0;
            hooks_.autoVolume(line_, data_.supervision.level);
        }
    });
}

void LineRules::setBufferChoice(int choice)
{
    // Choice 0, 1, 2 picks a dial-tone hold of 25, 50 or 200 events and a quiet factor of 3, 6 or
    // 9; other values clamp, so -1 acts as 0 and 7 acts as 2.
    static const int holds[] = {25, 50, 200};
    static const int factors[] = {3, 6, 9};
    const int c = std::clamp(choice, 0, 2);
    data_.supervision.dialToneHold = holds[c];
    data_.supervision.quietFactor = factors[c];
}

void LineRules::start(bool firstStart)
{
    Supervision &s = data_.supervision;
    s.lastLevel = -60;
    s.freq1 = s.freq2 = 0;
    // quietDone true keeps the quiet rule from re-arming until a confirmed dial tone clears it.
    s.quietDone = true;
    s.autoVolumeCount = 0;
    s.autoVolumeDone = false;
    boxes_.toneLabel.setText(QStringLiteral("Normal"));
    if (line_ == 1) {
        s.ringCount = 0;
        s.sinceRing = 0;
    }
    // Only the first Start arms the dial-tone rule (2) and disarms the re-arm tone; later Starts
    // keep the arming they find.
    if (firstStart) {
        s.dialToneArmed = 2;
        s.rearmToneArmed = 0;
    }
}

void LineRules::clearStatus()
{
    boxes_.status.clear();
    boxes_.freq1.clear();
    boxes_.freq2.clear();
}

// Voice keeps a recording alive, resumes a paused one, arms a new one.
void LineRules::voice()
{
    Supervision &s = data_.supervision;
    RecordingState &r = data_.recording;
    // A level of -29 or above with a first frequency above 300 counts as speech for a running
    // recording: the silence timer restarts and a paused recording resumes.
    if (s.level >= -29 && s.freq1 > 300) {
        if (r.recActive)
            r.silenceSeconds = 0;
        if (r.recPaused)
            hooks_.resumeRecording(line_);
    }
    // Line 1 resets its identified count on voice in hook-signal mode,
    // line 2 in normal mode.
    if (s.level >= -34 && traits_.identifiedResetByVoiceInNormalMode != settings_.hookSignalMode)
        s.identifiedCount = 0;
    // The second frequency counts as voice only in hook-signal or automatic-recording mode.
    const bool secondCounts = settings_.hookSignalMode || settings_.autoRecording;
    if (s.level >= -34 && (s.freq1 > 350 || (s.freq2 > 350 && secondCounts))) {
        r.silenceSeconds = 0;
        // Counts 1 to 10, and the 11th hit wraps it to 0.
        if (++r.voiceHits > 10)
            r.voiceHits = 0;
        s.quietCount = 0;
        // A paused recording resumes instead of arming; otherwise every voiced event arms again.
        if (r.recPaused) {
            hooks_.resumeRecording(line_);
        } else {
            r.voiceArmed = true;
            hooks_.startArming(line_);
        }
    }
}

void LineRules::onPeak(float value)
{
    if (line_ == 2 && settings_.lineCount == 1)
        return;
    if (settings_.hookSignalMode) {
        data_.supervision.level = static_cast<int>(std::nearbyint(value));
        onPeakHookMode();
        return;
    }
    Supervision &s = data_.supervision;
    RecordingState &r = data_.recording;

    // 1. A hang-up while recording: quiet after the handset went down.
    if (r.hangUpPending && r.recActive && s.level < -30)
        ++r.hangUpQuiet;
    if (r.hangUpPending && r.hangUpQuiet > 15) {
        r.hangUpPending = false;
        r.hangUpQuiet = 0;
        data_.number.dialledCall = false; // the call is over
        hooks_.stopRecording(line_, QStringLiteral("Gancho"));
    }
    // A voice frequency above 350 cancels a pending hang-up.
    if (r.hangUpQuiet > 20 || s.freq1 > 350 || s.freq2 > 350) {
        r.hangUpPending = false;
        r.hangUpQuiet = 0;
    }

    // 2. The level, rounded to the nearest integer, ties to even.
    s.level = static_cast<int>(std::nearbyint(value));
    boxes_.level.setText(QString::number(s.level));
    s.lastLevel = s.level;

    // 3. Automatic volume, once per Start, when a voice-level signal shows up.
    if (++s.autoVolumeCount > 100 && s.level >= -39) {
        s.autoVolumeCount = 1001;
        if (!s.autoVolumeDone) {
            s.autoVolumeDone = true;
            hooks_.applyVolume();
        }
    }

    // 4. The window in which a second dial-tone report confirms the first
    // (and, on lines 3-6, three re-arm tones confirm a re-armed line).
    if (s.dialToneHits > 0 && ++s.dialToneWindow > 20) {
        s.dialToneHits = 0;
        s.dialToneWindow = 0;
    }
    // The same rule for re-arm tones, with a window of 30 events.
    if (rearmHits_ > 0 && ++rearmWindow_ > 30) {
        rearmHits_ = 0;
        rearmWindow_ = 0;
    }

    // 5. A dial tone keeps the recording from arming.
    if (s.freq1 > 400 && s.freq1 < 450 && s.freq2 == 0)
        r.armTicks = 0;

    // 6.-8. The quiet rule re-arms the dial-tone rule once the line has
    // been quiet long enough since the last dial tone. Lines 3-6 judge
    // quiet by the user's off-hook level: below it plus 2 dB.
    if (traits_.quietByOffHookLevel) {
        // The quiet limit comes from the setting, e.g. -55 + 2 = -53, and quiet means a level
        // below it.
        s.quietLimit = settings_.offHookLevelDb + 2;
        // The yellow box follows the level at rest, every 20 events.
        if (boxes_.reference.text() != QString::number(s.level) && ++referenceMisses_ >= 20) {
            boxes_.reference.setText(QString::number(s.level));
            referenceMisses_ = 0;
        }
    }
    // Other lines compare the previous event's loudness with the limit, before this event's
    // update. Example: a level of -10 gives loudness 40, which is above 30, so the limit becomes
    // 40/13 = 3 and the quiet count clears; later events are quiet only when loudness is below 3,
    // i.e. the level is below -47.
    const bool quietNow = traits_.quietByOffHookLevel ? s.level < s.quietLimit : s.loudness < s.quietLimit;
    if (!traits_.quietByOffHookLevel && s.loudness > 30) {
        s.quietLimit = s.loudness / 13;
        s.quietCount = 0;
    }
    // With a USB codec, a raw value below the trait's threshold sets the quiet factor to 2, so 5
    // counted events suffice; setBufferChoice sets the factor again.
    if (value < traits_.usbQuietBelowDb && settings_.usbCodecDetected)
        s.quietFactor = 2;
    if (!settings_.usbCodecDetected && value > -30)
        s.quietCount = 0;
    // Runs only after a dial tone cleared quietDone; with off-hook recording on, the raw value
    // must also exceed the limit. It fires when the count exceeds twice the factor, e.g. on the
    // 7th counted event with factor 3.
    if ((!settings_.offHookRecording || value > s.quietLimit) && quietNow && !s.quietDone) {
        if (2 * s.quietFactor < ++s.quietCount) {
            s.dialToneArmed = 2;
            s.rearmToneArmed = 0;
            boxes_.toneLabel.setText(QStringLiteral("Normal"));
            s.quietDone = true;
            r.voiceHits = 0;
        }
    }

    // 9.
    voice();

    // 10.-11.
    s.loudness = 50 - std::abs(s.level);
    // sinceRing counts events after a ring; ring() treats more than 20 as a new burst.
    if (s.ringSeen)
        ++s.sinceRing;

    // 12. Ringing ends 100 events after the last ring report.
    if (s.lineState == LineState::Ringing) {
        // The status clears at event 21 only on lines with the trait, and at event 61 on every
        // line. After 100 events without a new ring the line returns to Ready with a count of 0;
        // ring() restarts this count on each report.
        ++s.ringingCount;
        if ((s.ringingCount == 21 && traits_.ringTimeoutClearsStatus) || s.ringingCount == 61)
            clearStatus();
        if (s.ringingCount > 100) {
            s.lineState = LineState::Ready;
            s.ringCount = 0;
            boxes_.ring.setText(QStringLiteral("0"));
        }
    }

    // 13. The DialTone state lasts dialToneHold events.
    if (s.lineState == LineState::DialTone && ++s.dialToneCount > s.dialToneHold) {
        s.lineState = LineState::Waiting;
        s.dialToneCount = 0;
        if (traits_.dialToneTimeoutClearsStatus)
            clearStatus();
    }

    // 14. An identified number that nothing followed is cancelled.
    if (s.lineState == LineState::Identified && ++s.identifiedCount > 75)
        cancelIdentified();
}

// Hook-signal mode: the adapter reports the hook and the flash as tones;
// the quiet, ring and dial-tone timeouts do not run.
void LineRules::onPeakHookMode()
{
    Supervision &s = data_.supervision;
    RecordingState &r = data_.recording;
    // The hook counters age first.
    auto age = [](bool &flag, int &count) {
        if (flag && ++count > 5) {
            flag = false;
            count = 0;
        }
    };
    age(hook_.flag1, hook_.count1);
    age(hook_.flag2, hook_.count2);
    // -1 means idle. onHook sets 0, and 11 events later a recording starts if caller ID is still
    // active.
    if (hook_.startAfterIdentification >= 0 && ++hook_.startAfterIdentification > 10) {
        hook_.startAfterIdentification = -1;
        if (data_.number.callerIdActive)
            hooks_.startRecording(line_);
    }
    // flashStart expires on its 3rd event, which bounds the window in which onTone accepts the end
    // of a flash.
    if (hook_.flashStart && ++hook_.flashCount > 2) {
        hook_.flashStart = false;
        hook_.flashCount = 0;
    }
    // 2.
    boxes_.level.setText(QString::number(s.level));
    s.lastLevel = s.level;
    // 3. Automatic volume: the count stops at 1000, the threshold is -44.
    s.autoVolumeCount = std::min(s.autoVolumeCount + 1, 1000);
    if (s.autoVolumeCount > 100 && s.level >= -44 && !s.autoVolumeDone) {
        s.autoVolumeDone = true;
        hooks_.applyVolume();
    }
    // 5.
    if (s.freq1 > 400 && s.freq1 < 450 && s.freq2 == 0)
        r.armTicks = 0;
    // 7. (second half)
    if (!settings_.usbCodecDetected && s.level > -30)
        s.quietCount = 0;
    // 9.
    voice();
    // Loudness here is 60 minus the absolute level, 10 more than on the normal path; e.g. a level
    // of -20 gives 40.
    s.loudness = 60 - std::abs(s.level);
    // 14.
    if (s.lineState == LineState::Identified && ++s.identifiedCount > 75) {
        // Unlike the normal path, a timed-out identification here also clears dialledCall.
        data_.number.dialledCall = false;
        cancelIdentified();
    }
}

void LineRules::hookPattern()
{
    const int patternLimit = line_ == 2 ? 5 : 3;
    if (hook_.count1 == 0) {
        hook_.flag1 = true;
    } else if ((hook_.count1 == 1 || hook_.count1 == 2) && hook_.count2 == 0) {
        hook_.flag2 = true;
    } else if (hook_.flag2 && hook_.count2 < 3) {
        onHook();
    }
    if (hook_.count1 > patternLimit)
        hook_.flag1 = false;
    if (hook_.count2 > patternLimit)
        hook_.flag2 = false;
}

void LineRules::onHook()
{
    RecordingState &r = data_.recording;
    NumberState &n = data_.number;
    // A pending flash is stopped and both pattern flags cleared, so the same tones cannot fire
    // onHook twice.
    flashTimer_->stop();
    hook_.flag1 = hook_.flag2 = false;
    hook_.count1 = hook_.count2 = 0;
    r.armTicks = -5;
    r.voiceArmed = false;
    hooks_.stopArming(line_);
    boxes_.status.setText(QStringLiteral("ON HOOK"));
    boxes_.hook.setText(QStringLiteral("ON HOOK"));
    // Starts the delayed caller-ID recording check in onPeakHookMode.
    hook_.startAfterIdentification = 0;
    if (!n.callerIdActive)
        n.dialledCall = false;
    // Line 1 records on the off-hook option, line 2 on automatic recording.
    const bool startOnHook = line_ == 2 ? settings_.autoRecording : settings_.offHookRecording;
    if (startOnHook && !r.recActive) {
        hooks_.startRecording(line_);
    } else if (settings_.autoRecording && n.callerIdActive && !r.recActive) {
        n.dialledCall = true;
        hooks_.startRecording(line_);
    }
}

void LineRules::flashTick()
{
    // The wait in ticks is flashMs/10/2, e.g. 300 gives 15 and 50 gives 2; with flash disabled the
    // first tick completes.
    const int wait = settings_.flashEnabled ? (settings_.flashMs / 10) / 2 : 0;
    if (++hook_.flashTicks < wait)
        return;
    flashTimer_->stop();
    // Every hook signal returns to its default, including flashTicks and the delayed start.
    hook_ = HookSignals{};
    NumberState &n = data_.number;
    n.rawDigits.clear();
    n.plainDigits.clear();
    n.dialledCall = false;
    // digitBox_ points at the rules' own box until setDigitBox is called.
    digitBox_->clear();
    boxes_.ring.setText(QStringLiteral("0"));
    boxes_.hook.clear();
    hooks_.enableBitRate(line_);
    data_.supervision.lineState = LineState::Ready;
    boxes_.status.setText(QStringLiteral("OFF HOOK"));
    boxes_.hook.setText(QStringLiteral("OFF HOOK"));
    if (data_.recording.recActive) {
        hooks_.stopRecording(line_, QStringLiteral("Flash"));
        hooks_.clearLine(line_);
    }
}

void LineRules::cancelIdentified()
{
    Supervision &s = data_.supervision;
    NumberState &n = data_.number;
    s.identifiedCount = 0;
    n.rawDigits.clear();
    n.callerIdActive = false;
    // Goes back to Dialling rather than Ready and forgets the number, so a later identification
    // starts clean.
    s.lineState = LineState::Dialling;
    clearStatus();
    digitBox_->clear();
    n.parts = {};
    n.formattedNumber.clear();
    if (traits_.sendsIdCanceled)
        hooks_.send(line_, prefix() + QStringLiteral("ID_CANCELED->"), EventSwitch::Unconditional);
}

void LineRules::onSpectrum(double first, double second)
{
    if (line_ == 2 && settings_.lineCount == 1)
        return;
    Supervision &s = data_.supervision;
    // Every spectrum event keeps the watchdog alive.
    hooks_.resetWatchdog();
    s.freq1 = first;
    s.freq2 = second;
    boxes_.freq1.setText(QString::number(std::lround(first)));
    boxes_.freq2.setText(QString::number(std::lround(second)));
    // A click of the handset: off hook.
    if (first > 15 && first < 150 && settings_.offHookRecording && s.lineState != LineState::Ringing) {
        s.dialToneArmed = 2;
        s.rearmToneArmed = 0;
        boxes_.toneLabel.setText(QStringLiteral("Normal"));
        s.quietDone = true;
        boxes_.status.setText(QStringLiteral("OFF_HOOK"));
        boxes_.hook.setText(QStringLiteral("OFF_HOOK"));
        if (traits_.quietByOffHookLevel)
            boxes_.offHookReading.setText(QStringLiteral("%1:%2:%3")
                                              .arg(std::lround(first))
                                              .arg(std::lround(second))
                                              .arg(s.level));
        // During a recording the click may be a hang-up, which onPeak's quiet count then decides;
        // otherwise, without caller ID, the line is cleared.
        if (data_.recording.recActive) {
            data_.recording.hangUpPending = true;
            data_.recording.hangUpQuiet = 0;
        } else if (!data_.number.callerIdActive) {
            digitBox_->clear();
            hooks_.clearLine(line_);
        }
    }
}

void LineRules::armRearmTone()
{
    data_.supervision.rearmToneArmed = 2;
    boxes_.toneLabel.setText(QStringLiteral("Rearme"));
}

void LineRules::rearmTone()
{
    // The first report opens the 30-event window that onPeak ages; the third report within it
    // confirms.
    if (rearmHits_ == 0)
        rearmWindow_ = 0;
    if (++rearmHits_ < 3)
        return;
    rearmHits_ = 0;
    rearmWindow_ = 0;
    Supervision &s = data_.supervision;
    s.rearmToneArmed = 0;
    boxes_.status.setText(QStringLiteral("REARMADO"));
    s.identifiedCount = 0;
    if (data_.recording.recActive && settings_.autoRecording && settings_.dialToneStopsRecording)
        hooks_.stopRecording(line_, QStringLiteral("Tom de Rearme"));
    else
        hooks_.clearLine(line_);
}

void LineRules::onTone(int identifier)
{
    if (line_ == 2 && settings_.lineCount == 1)
        return;
    if (settings_.hookSignalMode) {
        // In hook-signal mode tones are ignored while the dial-tone arming is anything other than
        // 0 or 2.
        const int armed = data_.supervision.dialToneArmed;
        if (armed != 0 && armed != 2)
            return;
        if (identifier == 1) {
            hookPattern();
        } else if (identifier == 2 || identifier == 4) {
            hook_.flashStart = true;
            hook_.flashCount = 0;
            data_.recording.armTicks = -5;
            data_.recording.voiceArmed = false;
            hooks_.stopArming(line_);
        } else if ((identifier == 3 || identifier == 5) && hook_.flashStart && hook_.flashCount < 4) {
            hook_.flashTicks = 0;
            flashTimer_->start();
            hooks_.stopArming(line_);
            data_.recording.armTicks = -5;
        }
        return;
    }
    // The re-arm check comes before the dial-tone gate, so it works while the dial-tone rule is
    // disarmed.
    if (identifier == 1 && data_.supervision.rearmToneArmed == 2 && traits_.quietByOffHookLevel)
        rearmTone();
    if (data_.supervision.dialToneArmed != 2)
        return;
    if (identifier == 1 || (identifier == 2 && traits_.dialToneAcceptsIdentifier2))
        dialTone(identifier);
    else if (identifier == 3 || identifier == 4)
        ring();
}

void LineRules::dialTone(int identifier)
{
    Supervision &s = data_.supervision;
    RecordingState &r = data_.recording;
    // The first report opens the window. Example: reports at events 0 and 12 confirm, while
    // reports at 0 and 25 do not, because onPeak resets the hits after 21 events.
    if (s.dialToneHits == 0)
        s.dialToneWindow = 0;
    if (++s.dialToneHits < 2)
        return;
    // The second report within the window: a dial tone.
    s.dialToneHits = 0;
    s.dialToneWindow = 0;
    s.identifiedCount = 0;
    boxes_.status.setText(QStringLiteral("DIALTONE"));
    reserveBox_->clear();
    digitBox_->clear();
    NumberState &n = data_.number;
    n.rawDigits.clear();
    n.plainDigits.clear();
    n.dialledNumber.clear();
    // A new call begins: the last one's number is forgotten, the next
    // dialled number may complete.
    n.dialledCall = false;
    n.callerIdActive = false;
    r.privateNumber = false;
    n.formattedNumber.clear();
    r.voiceHits = r.armTicks = r.silenceSeconds = 0;
    s.dialToneCount = 0;
    s.ringSeen = false;
    s.lineState = LineState::DialTone;
    s.quietDone = false;
    // Disarms the rule until the quiet rule, a handset click or the first Start arms it again.
    s.dialToneArmed = 0;
    hooks_.stopArming(line_);
    if (r.recActive && settings_.autoRecording && settings_.dialToneStopsRecording)
        hooks_.stopRecording(line_, QStringLiteral("DialTom (%1)").arg(identifier));
    hooks_.send(line_, prefix() + QStringLiteral("STATUS_DIALTONE"), EventSwitch::Ring);
    boxes_.hook.clear();
}

void LineRules::ring()
{
    Supervision &s = data_.supervision;
    RecordingState &r = data_.recording;
    s.ringSeen = false;
    r.armTicks = r.voiceHits = 0;
    s.identifiedWaitTicks = 0;
    boxes_.status.setText(QString::fromLatin1(traits_.ringWord));
    // The first ring of a call is 1, whatever the pause before it; a new
    // burst after a pause raises the count.
    if (s.ringCount == 0)
        s.ringCount = 1;
    else if (s.sinceRing > 20)
        ++s.ringCount;
    boxes_.ring.setText(QString::number(s.ringCount));
    s.ringSeen = true;
    s.lineState = LineState::Ringing;
    s.sinceRing = s.ringingCount = 0;
    r.silenceSeconds = 0;
    boxes_.stopTime.setText(QStringLiteral("00"));
    r.voiceArmed = false;
    const bool numberHeld = !data_.number.formattedNumber.isEmpty();
    // Recording stops only when every condition holds. On lines with ringStopsOnlyWithoutNumber, a
    // formatted number already held keeps the recording going.
    if (r.recActive && settings_.autoRecording && settings_.ringStopsRecording && !data_.number.callerIdActive
        && !settings_.offHookRecording && !(traits_.ringStopsOnlyWithoutNumber && numberHeld))
        hooks_.stopRecording(line_, QStringLiteral("Ring"));
}

} // namespace tivor::monitor
