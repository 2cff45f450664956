// Number capture on one line: DTMF keys become an incoming DTMF caller ID
// ("A" digits "C") or the number the user dials; a dialled number is
// complete after some seconds without a key (TimerDigitoOk) and is split
// into operator, area code and phone; an FSK caller ID is taken in.
#pragma once

#include "identification.h"
#include "linerules.h"

#include <QObject>

#include <optional>

namespace tivor::monitor {

struct CaptureState {
    bool waitingIdActive = false;
    QString waitingIdDigits;
    bool specialPrefix = false;
    int digitIdleTicks = 0;
    QString operatorCode = QStringLiteral("00");
    QString area;
    QString phone;
    QString areaPhone;
};

struct CaptureBoxes {
    TextField keyLog; // edTodos: every key received
    TextField fskName;
    TextField fskDate;
};

class NumberCapture : public QObject {
    Q_OBJECT
public:
    NumberCapture(int line, const MonitorTraits &monitor, LineData &data, LineRules &rules,
                  Identification &identification, const IdentificationSettings &settings, const LineSettings &lineSettings,
                  LineHooks &hooks, Clock &clock, QObject *parent = nullptr);

    CaptureBoxes &boxes() { return boxes_; }
    const CaptureState &state() const { return state_; }

    // The decoder's OnDTMF: the key's character code.
    void onDtmf(int keyCode);
    void onCallerId(const QString &name, const QString &number, const QString &dateTime);

private:
    void completionTick();
    void reexamineDialled();
    // The call record, the dialling status and the formatted number of a
    // dialled call, each under its switch; nullopt: not sent.
    void sendDialledCall(std::optional<EventSwitch> record, std::optional<EventSwitch> status, EventSwitch formatted);
    QString prefix() const { return QStringLiteral("L%1_").arg(traits_.absoluteLine); }

    int line_;
    const MonitorTraits &monitor_;
    const LineTraits &traits_;
    LineData &data_;
    LineRules &rules_;
    Identification &identification_;
    const IdentificationSettings &settings_;
    const LineSettings &lineSettings_;
    LineHooks &hooks_;
    Clock &clock_;
    Timer *completion_; // TimerDigitoOk
    CaptureState state_;
    CaptureBoxes boxes_;
};

} // namespace tivor::monitor
