/*
 * Shapes a phone number for display: it keeps the last 11 characters, splits area code from phone
 * only at exactly 11, and hyphenates 8 and 9 characters.
 */
#include "phonenumber.h"

#include "phoneline.h"

namespace tivor::bridge {

QString normaliseNumber(QString number)
{
    // For example, "5511987654321" (13 characters) loses its first two and becomes "11987654321".
    if (number.size() > 11)
        number.remove(0, number.size() - 11);
    return number;
}

NumberBoxes splitNumber(const QString &normalised, const QString &dddLocal)
{
    if (normalised.size() == 11)
        return { normalised.left(2), normalised.mid(2) };
    return { dddLocal, normalised };
}

QString formatNumber(const QString &normalised)
{
    QString text = normalised;
    if (text.size() == 8) {
        text.insert(4, u'-');
    } else if (text.size() == 9) {
        text.insert(1, u'-');
        text.insert(6, u'-');
    }
    return trimBlanks(text);
}

} // namespace tivor::bridge
