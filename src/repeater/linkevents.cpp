/*
 * Turns each signal of a TTivorRepeater into a LinkEvent holding the signal's name and its
 * arguments as named QVariants, and renders such events as text or JSON. watchLinkEvents connects
 * one lambda per signal; every lambda builds its parameter list in the signal's argument order,
 * which is the order toText prints and toJson writes.
 */
#include "linkevents.h"

#include "tivorrepeater.h"

#include "platform/jsontext.h"

namespace tivor::repeater {
namespace {

QString jsonValue(const QVariant &value)
{
    // Booleans and ints are written bare; every other type, including the strings most events
    // carry, is quoted by jsonQuoted.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
        return QString::number(value.toInt());
    default:
        return jsonQuoted(value.toString());
    }
}

} // namespace

QString LinkEvent::toText() const
{
    QStringList args;
    // Values are printed unquoted and only commas separate them.
    for (const auto &[key, value] : params)
        args.append(value.typeId() == QMetaType::Bool ? (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                                      : value.toString());
    return name + u'(' + args.join(u',') + u')';
}

QString LinkEvent::toJson() const
{
    // Keys follow the event name in params order, not sorted: a6OnRing gives "event", then "Line",
    // then "RingCount".
    QString out = QStringLiteral("{\"event\": ") + jsonQuoted(name);
    for (const auto &[key, value] : params)
        out += QStringLiteral(", ") + jsonQuoted(key) + QStringLiteral(": ") + jsonValue(value);
    return out + u'}';
}

void watchLinkEvents(TTivorRepeater &link, QObject *context, std::function<void(const LinkEvent &)> handler)
{
    using T = TTivorRepeater;
    // Holds a copy of handler, and each lambda below holds a copy of emitEvent, so the caller's
    // handler need not outlive this call.
    auto emitEvent = [handler](const char *name, QList<std::pair<QString, QVariant>> params) {
        handler(LinkEvent{QString::fromLatin1(name), std::move(params)});
    };
    // context is the receiver of each connection, so the lambdas run in context's thread and Qt
    // drops them when context is deleted.
    QObject::connect(&link, &T::a0OnDataFriends, context,
                     [emitEvent](const QString &vFilter, const QString &vLine, const QString &vDate,
                                 const QString &vOpr, const QString &vDDD, const QString &vPhone,
                                 const QString &vName, const QString &vCity, const QString &vCountry,
                                 const QString &vTimeInit, const QString &vStatus) {
                         emitEvent("a0OnDataFriends",
                                   {{"vFilter", vFilter}, {"vLine", vLine}, {"vDate", vDate}, {"vOpr", vOpr},
                                    {"vDDD", vDDD}, {"vPhone", vPhone}, {"vName", vName}, {"vCity", vCity},
                                    {"vCountry", vCountry}, {"vTimeInit", vTimeInit}, {"vStatus", vStatus}});
                     });
    QObject::connect(&link, &T::a1OnHandShake, context, [emitEvent](const QString &ip, const QString &port) {
        emitEvent("a1OnHandShake", {{"RemoteIP", ip}, {"RemotePort", port}});
    });
    QObject::connect(&link, &T::a2DetectPhone, context,
                     [emitEvent](const QString &line, const QString &tipo, const QString &ddd, const QString &phone) {
                         emitEvent("a2DetectPhone", {{"Line", line}, {"Tipo", tipo}, {"DDD", ddd}, {"Phone", phone}});
                     });
    QObject::connect(&link, &T::a3OnFormatPhone, context,
                     [emitEvent](const QString &line, const QString &phone, bool dtmf, bool fsk) {
                         emitEvent("a3OnFormatPhone",
                                   {{"Line", line}, {"PhoneFormat", phone}, {"DTMF", dtmf}, {"FSK", fsk}});
                     });
    QObject::connect(&link, &T::a4OnKeyEvent, context, [emitEvent](const QString &line, const QString &key) {
        emitEvent("a4OnKeyEvent", {{"Line", line}, {"Key", key}});
    });
    QObject::connect(&link, &T::a5OnFileRec, context,
                     [emitEvent](const QString &line, const QString &file, const QString &duration) {
                         emitEvent("a5OnFileRec", {{"Line", line}, {"FileName", file}, {"Duraction", duration}});
                     });
    // count is an int, so RingCount is a bare number in JSON while the line stays quoted.
    QObject::connect(&link, &T::a6OnRing, context, [emitEvent](const QString &line, int count) {
        emitEvent("a6OnRing", {{"Line", line}, {"RingCount", count}});
    });
    QObject::connect(&link, &T::a7OnAllEvents, context,
                     [emitEvent](const QString &text) { emitEvent("a7OnAllEvents", {{"Texto", text}}); });
    QObject::connect(&link, &T::a8OnSTatusEvent, context, [emitEvent](const QString &line, const QString &status) {
        emitEvent("a8OnSTatusEvent", {{"Line", line}, {"Status", status}});
    });
    QObject::connect(&link, &T::a9OnIndexPhone, context, [emitEvent](const QString &line, const QString &phone) {
        emitEvent("a9OnIndexPhone", {{"Line", line}, {"IndexPhone", phone}});
    });
    // Both a9 signals keep their own event names, so a handler tells them apart by name.
    QObject::connect(&link, &T::a9OnIPMonitor, context,
                     [emitEvent](const QString &ip) { emitEvent("a9OnIPMonitor", {{"IPLocal", ip}}); });
}

} // namespace tivor::repeater
