#include "numbercapture.h"

namespace tivor::monitor {

NumberCapture::NumberCapture(int line, const MonitorTraits &monitor, LineData &data, LineRules &rules,
                             Identification &identification, const IdentificationSettings &settings,
                             const LineSettings &lineSettings, LineHooks &hooks, Clock &clock, QObject *parent)
    : QObject(parent),
      line_(line),
      monitor_(monitor),
      traits_(monitor.lines[static_cast<std::size_t>(line - 1)]),
      data_(data),
      rules_(rules),
      identification_(identification),
      settings_(settings),
      lineSettings_(lineSettings),
      hooks_(hooks),
      clock_(clock),
      completion_(clock.createTimer(this))
{
    completion_->setInterval(1000);
    connect(completion_, &Timer::timeout, this, &NumberCapture::completionTick);
}

void NumberCapture::onDtmf(int keyCode)
{
    if (line_ == 2 && lineSettings_.lineCount == 1)
        return;
    Supervision &s = data_.supervision;
    RecordingState &r = data_.recording;
    NumberState &n = data_.number;
    TextField &digits = identification_.boxes().digits;
    QChar k(keyCode);

    // 1.-2. A key too quiet to trust is lost, also for the key log.
    if (s.level < traits_.minKeyLevelDb)
        return;
    // Line 2 formats its caller ID a moment after the closing "C"; a "C"
    // repeated meanwhile changes nothing. Here the number is identified at
    // once, so the moment lasts until another key arrives.
    if (traits_.ignoresRepeatedClosingC && k == u'C' && n.callerIdActive && !n.formattedNumber.isEmpty()
        && n.rawDigits == n.formattedNumber)
        return;
    if (monitor_.hasKeyLog)
        boxes_.keyLog.setText(boxes_.keyLog.text() + k);

    // 3. A "0" that starts a short sequence is the "A" of a caller ID.
    if (monitor_.zeroAsA && n.rawDigits.size() < 3 && n.rawDigits.startsWith(u'0')) {
        n.rawDigits[0] = u'A';
        k = u'A';
    }

    // 4.-5. A second caller ID during an identified or dialled call.
    if (monitor_.secondCallerId) {
        if (k == u'A' && (n.callerIdActive || n.dialledCall)) {
            state_.waitingIdDigits += k;
            state_.waitingIdActive = true;
            return;
        }
        if (state_.waitingIdActive) {
            state_.waitingIdDigits += k;
            if (k == u'C') {
                state_.waitingIdActive = false;
                if (r.recActive)
                    hooks_.stopRecording(line_, QStringLiteral("Binagem"));
                hooks_.clearLine(line_);
                s.lineState = LineState::Ready;
                n.callerIdActive = true;
                digits.setText(state_.waitingIdDigits);
                identification_.FormatBina(state_.waitingIdDigits, CallerIdKind::Dtmf);
                r.silenceSeconds = r.voiceHits = 0;
                state_.waitingIdDigits.clear();
                return;
            }
        }
    }

    // 6. Keys are not voice: the recording does not arm on them.
    r.armTicks = r.voiceHits = 0;
    r.voiceArmed = false;
    hooks_.stopArming(line_);
    if (s.level < -20)
        return;

    // 7. "A" starts a DTMF caller ID.
    if (k == u'A') {
        boxes_.keyLog.clear();
        r.silenceSeconds = r.voiceHits = 0;
        s.identifiedCount = 0;
        digits.clear();
        identification_.boxes().callNote.clear();
        n.rawDigits = QStringLiteral("A");
        n.plainDigits.clear();
        n.callerIdActive = true;
        s.lineState = LineState::Identified;
        rules_.boxes().status.setText(QStringLiteral("BINAGEM"));
        if (traits_.announcesCallerIdStart) {
            hooks_.send(line_, prefix() + QStringLiteral("DMTFKEY_INIT->A"), EventSwitch::SendDtmf);
        } else {
            boxes_.keyLog.setText(QStringLiteral("A"));
            hooks_.send(line_, prefix() + QStringLiteral("DMTFKEY->A"), EventSwitch::SendDtmf);
        }
        if (monitor_.hasKeyLog)
            boxes_.keyLog.setText(QStringLiteral("A"));
        return;
    }

    // 8. Any other key.
    n.rawDigits += k;
    digits.setText(n.rawDigits);
    if (s.lineState != LineState::Identified) {
        if (k.isDigit()) {
            if (n.plainDigits.isEmpty())
                state_.specialPrefix = false; // a new sequence: "070"/"080" is judged again
            n.plainDigits += k;
        }
        r.silenceSeconds = r.voiceHits = 0;
        r.voiceArmed = false;
        hooks_.stopArming(line_);
        digits.setText(n.plainDigits);
    }
    hooks_.send(line_, prefix() + QStringLiteral("DMTFKEY->") + k, EventSwitch::SendDtmf);
    if (!n.callerIdActive && digits.text().size() > 1) {
        rules_.boxes().status.setText(QStringLiteral("DISCANDO..."));
        s.lineState = LineState::Dialling;
    }
    if (k == u'C' && digits.text().size() > 7) {
        s.lineState = LineState::Ready;
        n.callerIdActive = true;
        identification_.boxes().callNote.clear();
        identification_.FormatBina(digits.text(), CallerIdKind::Dtmf);
        r.silenceSeconds = r.voiceHits = 0;
        return;
    }

    // 9. Dialled-number rules.
    if (monitor_.reexaminesDialledNumber) {
        reexamineDialled();
        return;
    }
    if (n.dialledCall || !monitor_.hasCompletionTimer)
        return;
    if (!n.callerIdActive && n.plainDigits.size() > 2) {
        if (n.plainDigits == u"070" || n.plainDigits == u"080")
            state_.specialPrefix = true;
        if (!state_.specialPrefix && n.plainDigits.startsWith(u'0'))
            n.plainDigits.remove(0, 1);
    }
    state_.digitIdleTicks = 0;
    if (!n.callerIdActive && n.plainDigits.size() > 7 && n.plainDigits.size() < 14 && !state_.specialPrefix)
        completion_->start();
    else if (n.plainDigits.size() >= 14)
        completion_->stop(); // too long for a phone number: never completed

}

void NumberCapture::completionTick()
{
    if (++state_.digitIdleTicks < traits_.completionTicks)
        return;
    NumberState &n = data_.number;
    TextField &digits = identification_.boxes().digits;
    completion_->stop();
    state_.digitIdleTicks = 0;
    identification_.boxes().reserve.setText(QStringLiteral("."));
    identification_.caller().country = QStringLiteral("??");

    // 2.-3. The dialled number, split by its length.
    n.dialledNumber = digits.text();
    n.dialledCall = n.dialledNumber.size() > 7;
    state_.operatorCode = QStringLiteral("00");
    state_.area = settings_.dddLocal;
    state_.areaPhone = digits.text();
    const QString &p = n.plainDigits;
    state_.phone.clear();
    bool split = true;
    switch (p.size()) {
    case 8:
    case 9:
        state_.phone = p;
        break;
    case 10:
    case 11: // a mobile number with its area code
        state_.area = p.left(2);
        state_.phone = p.mid(2);
        break;
    case 12:
    case 13:
        state_.operatorCode = p.left(2);
        state_.area = p.mid(2, 2);
        state_.phone = p.mid(4);
        break;
    default:
        split = false;
        break;
    }
    if (split) {
        n.dialledCall = true;
        state_.areaPhone = state_.area + state_.phone;
    }
    // 4. The hyphen before the last four digits.
    QString phone = state_.phone;
    if (phone.size() == 8 || phone.size() == 9)
        phone.insert(phone.size() - 4, u'-');
    if (traits_.hyphenAfterFirstOfNine && state_.phone.size() == 9)
        phone.insert(1, u'-');
    state_.phone = phone;
    digits.setText(phone);

    // 5. A completed dialled call.
    if (!n.dialledCall)
        return;
    n.formattedNumber.clear();
    // Line 2 tells the repeaters of its dialled call whatever the switch
    // "Número chamado" says.
    if (traits_.lettersDialledCallRecord)
        sendDialledCall(EventSwitch::Always, EventSwitch::SendDtmf, EventSwitch::SendFormatted);
    else
        sendDialledCall(std::nullopt, std::nullopt, EventSwitch::SendFormatted);
    hooks_.dialledCall(line_, state_.area, phone);
}

void NumberCapture::sendDialledCall(std::optional<EventSwitch> record, std::optional<EventSwitch> status,
                                    EventSwitch formatted)
{
    if (record) {
        CallRecord r;
        r.identifier = QString::fromLatin1(traits_.dialledFilter);
        r.channel = traits_.absoluteLine;
        r.operatorCode = state_.operatorCode;
        r.ddd = state_.area;
        r.phone = state_.phone;
        r.name = QStringLiteral("Desconhecido-") + state_.area + state_.phone;
        r.city = QStringLiteral("Não cadastrada");
        r.country = QStringLiteral("??");
        r.status = QStringLiteral("Efetuada");
        for (const QString &message : callDataBlock(r, clock_.now().date()))
            hooks_.send(line_, message, *record);
    }
    if (status)
        hooks_.send(line_, prefix() + QStringLiteral("STATUS_DIALLING->"), *status);
    const QString operatorText = state_.operatorCode == u"00" ? QString() : state_.operatorCode;
    hooks_.send(line_,
                prefix() + QStringLiteral("NUMBER_FORMAT_DTMF->") + operatorText + u'(' + state_.area + u')'
                    + state_.phone,
                formatted);
}

// Lines 3-6: no completion timer; every key looks again at the digits.
void NumberCapture::reexamineDialled()
{
    NumberState &n = data_.number;
    RecordingState &r = data_.recording;
    QString p = n.plainDigits;
    if (n.callerIdActive || p.size() < 8 || p.size() > 13 || hooks_.isPrivateNumber(p))
        return;
    if (r.recActive && hooks_.recordingSeconds(line_) < 20 && lineSettings_.newCallStopsRecording)
        hooks_.stopRecording(line_, QStringLiteral("Nova chamada"));
    if (p.startsWith(u'0'))
        p.remove(0, 1);
    const auto digit = [&p](int i) { return p[i].digitValue(); };
    QString op = QStringLiteral("00"), area = settings_.dddLocal, phone;
    if (p.size() == 12) {
        op = p.left(2);
        area = p.mid(2, 2);
        phone = p.mid(4);
    } else if (p.size() == 10 && digit(2) > 6) {
        area = p.left(2);
        phone = p.mid(2);
    } else if (p.size() == 8 && ((digit(0) >= 2 && digit(0) <= 6 && digit(2) < 7) || digit(0) > 6)) {
        phone = p;
    } else if (p.size() == 9 && digit(0) == 0) {
        phone = p.mid(1);
    } else {
        return; // shown as typed, nothing sent
    }
    if (r.recActive)
        hooks_.stopRecording(line_, QStringLiteral("Nova chamada"));
    rules_.armRearmTone();
    n.dialledCall = true;
    state_.operatorCode = op;
    state_.area = area;
    state_.phone = hyphenatePhone(phone);
    state_.areaPhone = area + phone;
    identification_.boxes().digits.setText(state_.phone);
    sendDialledCall(EventSwitch::DialledNumber, EventSwitch::DialledAndDtmf, EventSwitch::DialledAndFormatted);
}

void NumberCapture::onCallerId(const QString &name, const QString &number, const QString &dateTime)
{
    if (line_ == 2 && lineSettings_.lineCount == 1)
        return;
    data_.recording.privateNumber = false;
    boxes_.fskName.setText(name);
    identification_.boxes().fskNumber.setText(number);
    boxes_.fskDate.setText(dateTime);
    if (traits_.fskCallerIdMarksDigitBox)
        identification_.boxes().digits.setText(QStringLiteral("A"));
    identification_.FormatBina(identification_.boxes().fskNumber.text(), CallerIdKind::Fsk);
    data_.number.callerIdActive = true;
}

} // namespace tivor::monitor
