// The identification of an incoming number on one line (FormatBina): the
// received FSK or DTMF caller ID becomes the line's number parts, its boxes
// show it, and the repeaters, the text files and the private list hear of
// it, in the order the peers expect.
#pragma once

#include "calldatablock.h"
#include "linehooks.h"
#include "linestate.h"
#include "monitortraits.h"
#include "textfield.h"

#include "platform/clock.h"

namespace tivor::monitor {

enum class CallerIdKind { Fsk, Dtmf };

struct IdentificationSettings {
    QString dddLocal;
    bool noCallType = false;        // "Não detectar o tipo de chamada nesta linha"
    bool offHookRecording = false;  // "CheckOffHook"
    bool europeanFsk = false;       // "Ativar FSK padrão Europeu" (lines 3-6)
};

struct IdentificationBoxes {
    TextField fskNumber; // EdFskFone
    TextField digits;    // EdSeq
    TextField callNote;
    TextField recordingLabel;
    TextField reserve;   // the reserve labels: the phone
};

struct CallerDetails {
    QString name;
    QString city;
    QString country;
    QString lastNumber;
    bool identifiedForNames = false;
};

class Identification {
public:
    Identification(int line, const MonitorTraits &monitor, LineData &data, const IdentificationSettings &settings,
                   LineHooks &hooks, Clock &clock);

    IdentificationBoxes &boxes() { return boxes_; }
    const CallerDetails &caller() const { return caller_; }
    CallerDetails &caller() { return caller_; }

    void FormatBina(const QString &text, CallerIdKind kind);

private:
    int line_;
    const MonitorTraits &monitor_;
    const LineTraits &traits_;
    LineData &data_;
    const IdentificationSettings &settings_;
    LineHooks &hooks_;
    Clock &clock_;
    IdentificationBoxes boxes_;
    CallerDetails caller_;
};

} // namespace tivor::monitor
