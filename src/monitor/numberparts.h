// An incoming number in its canonical Brazilian form: a one-digit call
// type, a two-digit area code (DDD) and the phone with a hyphen before its
// last four digits, shown as type(DDD)phone, e.g. 8(11)3333-4444.
//
// FormatFone and the first steps of FormatBina are pure functions here;
// the monitor applies what they give to its line.
#pragma once

#include <QString>

namespace tivor::monitor {

struct NumberParts {
    QString type;  // numberType
    QString ddd;   // numberDDD
    QString phone; // numberPhone, with its hyphen
    QString index; // numberIndex: area code + phone digits, no hyphen

    QString formatted() const { return type + u'(' + ddd + u')' + phone; }
    bool operator==(const NumberParts &) const = default;
};

// Where the monitors differ in formatting.
struct FormatRules {
    // Lines 3-6: more than 11 digits lose a leading "1" or "2" as well.
    bool dropLeadingOneOrTwo = false;
    // Lines 3-4: a number longer than 12 characters is cut after the
    // split, so the cut does not change the parts.
    bool cutAfterSplit = false;
};

// The local area code applied, or the call type taken from the first
// digit, by the length of the digits; digits of any other length come
// back unchanged. noType: "Não detectar o tipo de chamada nesta linha".
QString FormatFone(const QString &digits, bool noType, const QString &dddLocal);

// The digits of a received text, with the leading zero (and what more the
// rules say) removed: step 1 of the identification.
QString binaDigits(const QString &text, const FormatRules &rules);

// Steps 1 to 4 of the identification: received text to number parts.
NumberParts identifyNumber(const QString &text, bool noType, const QString &dddLocal, const FormatRules &rules);

// A phone of 8 digits gets "-" after its 4th, one of 9 after its 5th.
QString hyphenatePhone(const QString &phone);

} // namespace tivor::monitor
