/*
 * Turns a received caller-ID text into its parts. binaDigits keeps only the digits and trims
 * leading prefixes. FormatFone gives the digits a one-digit type and a two-digit area code, using
 * the local area code where it is missing. identifyNumber splits the result into type, area code,
 * index and a hyphenated phone. The FormatRules flags decide the extra prefix drop and whether the
 * number is cut to 12 characters before the split.
 */
#include "numberparts.h"

namespace tivor::monitor {

QString FormatFone(const QString &digits, bool noType, const QString &dddLocal)
{
    const qsizetype n = digits.size();
    if (noType) {
        switch (n) {
        case 8:
        case 9:
            // A local number gets "8" and the local area code, e.g. 33334444 with "11" gives
            // 81133334444.
            return u'8' + dddLocal + digits;
        case 10:
        case 11:
            // These lengths already carry an area code, so only the type "8" goes in front.
            return u'8' + digits;
        default:
            return digits;
        }
    }
    switch (n) {
    case 8:
        return u'8' + dddLocal + digits;
    case 9:
    case 10:
        // The first digit is the call type, so the area code goes after it, e.g. 933334444 with
        // "11" gives 91133334444.
        return digits.left(1) + dddLocal + digits.mid(1);
    case 11:
    case 12:
        return digits;
    default:
        return digits;
    }
}

QString binaDigits(const QString &text, const FormatRules &rules)
{
    QString extracted;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            extracted += c;
    }
    QString digits = extracted;
    if (digits.startsWith(u'0'))
        digits.remove(0, 1);
    // The test reads the second digit of extracted, before the leading zero was trimmed, while the
    // removal acts on the trimmed string.
    if (digits.size() > 11 && extracted.size() > 1 && extracted[1] == u'0')
        digits.remove(1, 1);
    if (rules.dropLeadingOneOrTwo && digits.size() > 11 && (digits.startsWith(u'1') || digits.startsWith(u'2')))
        digits.remove(0, 1);
    return digits;
}

QString hyphenatePhone(const QString &phone)
{
    if (phone.size() == 8)
        return phone.left(4) + u'-' + phone.mid(4);
    if (phone.size() == 9)
        return phone.left(5) + u'-' + phone.mid(5);
    return phone;
}

NumberParts identifyNumber(const QString &text, bool noType, const QString &dddLocal, const FormatRules &rules)
{
    QString number = FormatFone(binaDigits(text, rules), noType, dddLocal);
    auto cut = [&number] {
        // Removes from the front, so the last 12 characters remain.
        while (number.size() > 12)
            number.remove(0, 1);
    };
    // With cutAfterSplit set, no cut is made here and the split below sees the full length.
    if (!rules.cutAfterSplit)
        cut();
    NumberParts parts;
    // For 81133334444 this gives type "8", ddd "11", index "1133334444" and phone "3333-4444"; an
    // empty number gives empty parts.
    parts.type = number.left(1);
    parts.ddd = number.mid(1, 2);
    const QString phone = number.mid(3);
    parts.index = parts.ddd + phone;
    parts.phone = hyphenatePhone(phone);
    return parts;
}

} // namespace tivor::monitor
