/*
 * Builds the fixed block of fifteen messages for one call from a CallRecord, each message a tag
 * followed by its value.
 */
#include "calldatablock.h"

namespace tivor::monitor {

QStringList callDataBlock(const CallRecord &r, const QDate &today)
{
    QString name = r.name;
    // The replacement works on a copy. For example, "Ana^Maria~S" is sent as "Ana-Maria-S"; the
    // other fields are sent unchanged.
    name.replace(u'^', u'-').replace(u'~', u'-');
    // The end time, duration, CEP and e-mail tags always go out with empty values. The date comes
    // from today, not from the record, with a one-digit day or month zero-padded.
    return {
        QStringLiteral("DATA_FILTER_ID_INIT->") + r.identifier,
        QStringLiteral("DATA_CHANNEL->") + QString::number(r.channel),
        QStringLiteral("DATA_DATE->") + today.toString(QStringLiteral("dd/MM/yyyy")),
        QStringLiteral("DATA_OPR->") + r.operatorCode,
        QStringLiteral("DATA_CODAREA->") + r.ddd,
        QStringLiteral("DATA_PHONE->") + r.phone,
        QStringLiteral("DATA_NAME->") + name,
        QStringLiteral("DATA_CITY->") + r.city,
        QStringLiteral("DATA_COUNTRY->") + r.country,
        QStringLiteral("DATA_TIME_INIT->") + r.timeInit,
        QStringLiteral("DATA_TIME_END->"),
        QStringLiteral("DATA_TIME_DURACTION->"),
        QStringLiteral("DATA_CEP->"),
        QStringLiteral("DATA_EMAIL->"),
        QStringLiteral("DATA_FILTER_ID_END->") + r.status,
    };
}

} // namespace tivor::monitor
