#include "identification.h"

namespace tivor::monitor {

Identification::Identification(int line, const MonitorTraits &monitor, LineData &data,
                               const IdentificationSettings &settings, LineHooks &hooks, Clock &clock)
    : line_(line),
      monitor_(monitor),
      traits_(monitor.lines[static_cast<std::size_t>(line - 1)]),
      data_(data),
      settings_(settings),
      hooks_(hooks),
      clock_(clock)
{
}

void Identification::FormatBina(const QString &text, CallerIdKind kind)
{
    const QString l = QStringLiteral("L%1_").arg(traits_.absoluteLine);
    const bool fsk = kind == CallerIdKind::Fsk;

    // 1.-4. The number parts.
    const NumberParts parts = line_ == 1 || line_ == 2
                                  ? identifyNumber(text, settings_.noCallType, settings_.dddLocal, monitor_.format)
                                  : NumberParts{};
    // 5. A recording of the line ends: a new call is identified.
    if (data_.recording.recActive && !settings_.offHookRecording)
        hooks_.stopRecording(line_, QStringLiteral("Binagem"));
    // 6.
    NumberState &n = data_.number;
    n.parts = parts;
    data_.supervision.identifiedCount = 0;
    caller_.name = QStringLiteral("Desconhecido-") + parts.index;
    caller_.city = QStringLiteral("Não cadastrada");
    caller_.country = QStringLiteral("??");
    // A European FSK caller ID (lines 3-6) is passed on to the repeaters
    // as received; the text files, the private list and the call data
    // block are left out.
    if (fsk && monitor_.hasEuropeanFsk && settings_.europeanFsk && hooks_.linkOn(line_)) {
        boxes_.fskNumber.setText(text);
        hooks_.send(line_, l + QStringLiteral("CALLER_FSK->"), EventSwitch::IndexPhone);
        hooks_.send(line_, l + QStringLiteral("INDEX_PHONE->") + text, EventSwitch::IndexPhone);
        return;
    }
    // 7. The boxes and the messages.
    const QString formatted = parts.formatted();
    n.formattedNumber = formatted;
    (fsk ? boxes_.fskNumber : boxes_.digits).setText(formatted);
    n.rawDigits = formatted;
    const QString how = fsk ? QStringLiteral("FSK") : QStringLiteral("DTMF");
    hooks_.send(line_, l + QStringLiteral("CALLER_") + how + QStringLiteral("->"), EventSwitch::IndexPhone);
    hooks_.send(line_, l + QStringLiteral("NUMBER_FORMAT_") + how + QStringLiteral("->") + formatted,
                EventSwitch::SendFormatted);
    hooks_.send(line_, l + QStringLiteral("INDEX_PHONE->") + parts.index, EventSwitch::IndexPhone);
    hooks_.send(line_, l + QStringLiteral("DETECT_PHONE->") + parts.type + parts.ddd + parts.phone,
                EventSwitch::IndexPhone);
    // 8. The last number, and the text files.
    caller_.lastNumber = boxes_.digits.text();
    if (!parts.index.isEmpty())
        hooks_.writeTextFiles(line_, parts.index);
    // 9.
    boxes_.callNote.setText(QStringLiteral("->") + boxes_.digits.text());
    boxes_.recordingLabel.setText(parts.index);
    caller_.identifiedForNames = true;
    n.plainDigits.clear();
    boxes_.reserve.setText(parts.phone);
    // 10. The private list, for both lines of the pair.
    hooks_.checkPrivateNumbers();
    // 11. The call data block.
    CallRecord record;
    record.identifier = hooks_.recordIdentifier(line_);
    record.channel = traits_.absoluteLine;
    record.ddd = parts.ddd;
    record.phone = parts.phone;
    record.name = caller_.name;
    record.city = caller_.city;
    record.country = caller_.country;
    record.timeInit = hooks_.callStartTime(line_);
    record.status = QStringLiteral("Recebida");
    for (const QString &message : callDataBlock(record, clock_.now().date()))
        hooks_.send(line_, message, EventSwitch::DialledNumber);
}

} // namespace tivor::monitor
