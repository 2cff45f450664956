// The call data block: the fifteen messages that describe one call to a
// repeater, from "DATA_FILTER_ID_INIT->" to "DATA_FILTER_ID_END->".
#pragma once

#include <QDate>
#include <QStringList>

namespace tivor::monitor {

struct CallRecord {
    QString identifier;
    int channel = 1; // the absolute line number
    QString operatorCode = QStringLiteral("00");
    QString ddd;
    QString phone;
    QString name;
    QString city;
    QString country;
    QString timeInit;
    QString status; // "Recebida", "Efetuada"
};

// In the order the repeaters read them; the date in dd/MM/yyyy. A name
// cannot carry the protocol's markers: "^" and "~" become "-".
QStringList callDataBlock(const CallRecord &record, const QDate &today);

} // namespace tivor::monitor
