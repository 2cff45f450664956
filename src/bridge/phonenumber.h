// The number of a call as the bridge shows and delivers it: the last 11
// characters at most (area code and phone), and the 8- and 9-digit
// numbers written with their hyphens.
#pragma once

#include <QString>

namespace tivor::bridge {

// Drops leading characters until at most 11 are left.
QString normaliseNumber(QString number);

// What the number boxes show: with 11 characters the first two are the
// area code and the other nine the phone; otherwise the whole number and
// the local area code.
struct NumberBoxes {
    QString ddd;
    QString phone;
};
NumberBoxes splitNumber(const QString &normalised, const QString &dddLocal);

// nnnnnnnn -> nnnn-nnnn, nnnnnnnnn -> n-nnnn-nnnn, any other length as is;
// blanks at both ends trimmed.
QString formatNumber(const QString &normalised);

} // namespace tivor::bridge
