/*
 * Connects each TTivorRepeater signal to a lambda that appends one text line to lines, made of the
 * signal's name and its arguments joined by commas in brackets, so a test can compare a whole
 * event sequence as a QStringList. Lines appear in the order the link emits the signals. Strings
 * go in unchanged, booleans as "true" or "false", and the ring count through QString::number.
 * Every connection uses the link as its context object, so the connections end when the link is
 * destroyed.
 */
#include "eventlog.h"

namespace tivor::test {

using repeater::TTivorRepeater;

EventLog::EventLog(TTivorRepeater &link)
{
    // add captures this, so the EventLog must stay alive for as long as the link can emit a
    // connected signal.
    auto add = [this](const QString &name, const QStringList &args) {
        // Example: a6OnRing("1", 3) becomes "a6OnRing(1,3)", and a signal with empty arguments
        // still keeps its commas, e.g. "a0OnDataFriends(E,,,,,,Maria,,,,Efetuada)".
        lines.append(name + u'(' + args.join(u',') + u')');
    };
    // Shared by the boolean arguments of a3OnFormatPhone.
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    // The eleven strings are logged in signal order. The second parameter is named b2 so it does
    // not hide the b helper captured beside add.
    QObject::connect(&link, &TTivorRepeater::a0OnDataFriends, &link,
                     [add](const QString &a, const QString &b2, const QString &c, const QString &d,
                           const QString &e, const QString &f, const QString &g, const QString &h,
                           const QString &i, const QString &j, const QString &k) {
                         add("a0OnDataFriends", {a, b2, c, d, e, f, g, h, i, j, k});
                     });
    QObject::connect(&link, &TTivorRepeater::a1OnHandShake, &link,
                     [add](const QString &ip, const QString &port) { add("a1OnHandShake", {ip, port}); });
    QObject::connect(&link, &TTivorRepeater::a2DetectPhone, &link,
                     [add](const QString &l, const QString &t, const QString &d, const QString &p) {
                         add("a2DetectPhone", {l, t, d, p});
                     });
    QObject::connect(&link, &TTivorRepeater::a3OnFormatPhone, &link,
                     [add, b](const QString &l, const QString &n, bool dtmf, bool fsk) {
                         add("a3OnFormatPhone", {l, n, b(dtmf), b(fsk)});
                     });
    QObject::connect(&link, &TTivorRepeater::a4OnKeyEvent, &link,
                     [add](const QString &l, const QString &k) { add("a4OnKeyEvent", {l, k}); });
    QObject::connect(&link, &TTivorRepeater::a5OnFileRec, &link,
                     [add](const QString &l, const QString &f, const QString &d) { add("a5OnFileRec", {l, f, d}); });
    QObject::connect(&link, &TTivorRepeater::a6OnRing, &link,
                     [add](const QString &l, int c) { add("a6OnRing", {l, QString::number(c)}); });
    QObject::connect(&link, &TTivorRepeater::a7OnAllEvents, &link,
                     [add](const QString &t) { add("a7OnAllEvents", {t}); });
    QObject::connect(&link, &TTivorRepeater::a8OnSTatusEvent, &link,
                     [add](const QString &l, const QString &s) { add("a8OnSTatusEvent", {l, s}); });
    QObject::connect(&link, &TTivorRepeater::a9OnIndexPhone, &link,
                     [add](const QString &l, const QString &p) { add("a9OnIndexPhone", {l, p}); });
    // Shares the a9 prefix with a9OnIndexPhone; the full signal name in each line keeps the two
    // apart.
    QObject::connect(&link, &TTivorRepeater::a9OnIPMonitor, &link,
                     [add](const QString &ip) { add("a9OnIPMonitor", {ip}); });
}

} // namespace tivor::test
