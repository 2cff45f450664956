// The phone app's line format, as pure functions: a received line
// decoded, a decoded line parsed into what it does to the bridge (the
// call record it carries, the log entries, what the window shows, whether
// the connection closes and whether a delivery follows), and the lines a
// phone sends, composed from their fields.
//
// Every marker is searched for at its first occurrence, case-sensitively;
// a field is the text strictly between two markers and is empty when
// either marker is missing or the end marker comes first.
#pragma once

#include "callrecord.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace tivor::bridge {

// A phone line is at most this long, its line feed included.
inline constexpr qsizetype kMaxLineBytes = qsizetype{64} * 1024;
// The number is the text after its marker, at most this long.
inline constexpr qsizetype kNumberLength = 30;
// A call line shorter than this is logged and not delivered.
inline constexpr qsizetype kMinCallLength = 8;

inline constexpr char16_t kUnknownContact[] = u"Contato_não_localizado";

QString fieldBetween(const QString &line, QStringView start, QStringView end);
// Removes every character up to and including the blank at both ends.
QString trimBlanks(const QString &text);

// One received line without its line feed, as text: a carriage return
// before the end dropped, blanks trimmed. Nothing when the bytes are not
// valid UTF-8 or hold a NUL byte.
std::optional<QString> decodePhoneLine(QByteArrayView bytes);

enum class OriginPicture { None, Whats, Face, Insta, Messenger, Telegram, Celular };

// What a call message shows in the window; a field without value is left
// as it was.
struct CallDisplay {
    QString dispositivo; // EditDispositivo
    QString dddLocal; // EditDDDLocal
    QString fone; // EditFONE
    QString foneFormat; // EditFoneFormat
    std::optional<OriginPicture> picture; // shown alone
    std::optional<QString> labOrigem;
};

struct PhoneMessage {
    enum class Kind {
        Close, // empty line: the phone is done
        UnknownContact, // "Contato_não_localizado"
        Registration, // contains "#"
        ShortCall, // "%" line shorter than kMinCallLength
        Call, // "%" line
        Other, // neither: ignored, the connection stays open
    };
    Kind kind = Kind::Other;
    // The fields this line sets, on an empty record.
    CallRecord record;
    QStringList log;
    std::optional<CallDisplay> display;

    bool closesConnection() const { return kind != Kind::Registration && kind != Kind::Other; }
    // A confirmed registration, or a call in or out.
    bool startsDelivery() const
    {
        return (kind == Kind::Registration && record.CADASTRO) || (kind == Kind::Call && record.isCall());
    }
};

// dddLocal: the area code shown for numbers without one.
PhoneMessage parsePhoneLine(const QString &line, const QString &dddLocal = {});

// The lines a phone sends.
struct RegistrationLine {
    QString ip;
    QString port;
    QString device;
    QString android;
    QString imei;
    // After ">>": "CADASTRO" asks for the confirmation.
    QString tail = QStringLiteral("CADASTRO");
};
QString composeRegistration(const RegistrationLine &r);

struct CallLine {
    QString device;
    QString origin; // empty for a cellular call
    std::optional<QString> message; // a text call
    QString number;
    bool outgoing = false;
    std::optional<QString> imei; // the "??" IMEI "||" part before the call
};
QString composeCall(const CallLine &c);

} // namespace tivor::bridge
