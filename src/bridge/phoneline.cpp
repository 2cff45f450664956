/*
 * Turns a phone's raw line into a PhoneMessage, and builds the lines a phone sends.
 * decodePhoneLine checks and trims the bytes. parsePhoneLine then picks the kind by testing in a
 * fixed order: empty, unknown contact, then '#' before '%'. The registration or call helper fills
 * a fresh CallRecord and log list, and a call also fills a CallDisplay, whose number passes
 * through the phonenumber functions. composeRegistration and composeCall write the markers in the
 * order the parser reads them.
 */
#include "phoneline.h"

#include "phonenumber.h"

#include <QStringDecoder>

namespace tivor::bridge {
namespace {

// Returns up to kNumberLength characters after the first marker, or empty when the marker is
// missing; mid clamps at the line's end. For example, "<<5511987654321" gives "5511987654321".
QString numberAfter(const QString &line, QStringView marker)
{
    const qsizetype at = line.indexOf(marker);
    return at < 0 ? QString() : line.mid(at + marker.size(), kNumberLength);
}

PhoneMessage registration(const QString &line, PhoneMessage message)
{
    CallRecord &r = message.record;
    const qsizetype dollar = line.indexOf(u'$');
    // The IP runs from index 1, past the leading '#', up to the first '$'; "#$..." gives an empty
    // IP.
    r.IP = dollar > 1 ? line.mid(1, dollar - 1) : QString();
    r.PO = fieldBetween(line, u"$", u"*");
    r.DI = fieldBetween(line, u"*", u"!");
    r.VER = fieldBetween(line, u"!", u"=");
    // With ">>" anywhere the line counts as outgoing. With neither marker, fieldBetween ends at a
    // missing "<<" and the IMEI is empty.
    const bool out = line.contains(u">>");
    r.IMEI = fieldBetween(line, u"=", out ? u">>" : u"<<");
    if (out)
        r.FONE = numberAfter(line, u">>");
    else if (line.contains(u"<<"))
        r.FONE = numberAfter(line, u"<<");
    message.log << QStringLiteral("IP: ") + r.IP << QStringLiteral("Porta: ") + r.PO
                << QStringLiteral("Dispositivo: ") + r.DI << QStringLiteral("Versão Android: ") + r.VER
                << QStringLiteral("IMEI: ") + r.IMEI << QStringLiteral("Recebido: ") + r.FONE;
    // The word may appear anywhere. composeRegistration puts it after ">>", so it is also what
    // FONE reads back; startsDelivery needs this flag.
    r.CADASTRO = line.contains(u"CADASTRO");
    return message;
}

PhoneMessage call(const QString &received, const QString &dddLocal, PhoneMessage message)
{
    // The length is tested before hyphens are removed. A ShortCall closes the connection without
    // starting a delivery.
    if (received.size() < kMinCallLength) {
        // Logged as an outgoing call; nothing that a delivery sends changes.
        message.kind = PhoneMessage::Kind::ShortCall;
        message.log << QStringLiteral("Tipo da chamada: EFETUADA")
                    << QStringLiteral("Formatado (enviado): ") + received;
        return message;
    }
    CallRecord &r = message.record;
    CallDisplay display;
    QString line = received;
    // Hyphens go from the whole line, so "9876-5432" is read as "98765432"; the device and origin
    // lose theirs too.
    line.remove(u'-');

    if (line.contains(u'='))
        r.ORIGEM = fieldBetween(line, u"=", u"<<") + QStringLiteral(" - (Voz)");
    // A text call overrides the voice origin. For example, "%Moto=WHATSAPP*<>*oi<<551199..." gives
    // ORIGEM "WHATSAPP - (Texto)" and MENSAGEM "oi".
    if (line.contains(u"*<>*")) {
        r.ORIGEM = fieldBetween(line, u"=", u"*<>*") + QStringLiteral(" - (Texto)");
        r.MENSAGEM = fieldBetween(line, u"*<>*", u"<<");
        message.log << QStringLiteral("Mensagem: ") + r.MENSAGEM;
    }
    const QString cellular = QStringLiteral("CELULAR");
    // When neither marker is present, FONE stays empty and both direction flags stay false.
    if (line.contains(u">>") || line.contains(u"<<")) {
        const bool out = line.contains(u">>");
        r.FONE = numberAfter(line, out ? u">>" : u"<<");
        r.CHAMADA_EFETUADA = out;
        r.CHAMADA_RECEBIDA = !out;
        // An outgoing cellular call shows the cellular picture too, not the
        // picture of the call before.
        display.picture = OriginPicture::Celular;
        display.labOrigem = cellular;
        r.DIx = cellular;
    }
    r.DI = fieldBetween(line, u"%", u"=");
    message.log << QStringLiteral("Dispositivo: ") + r.DI << QStringLiteral("Origem: ") + r.ORIGEM
                << QStringLiteral("Recebido: ") + r.FONE;
    display.dispositivo = r.DI;

    // Worked example: "5511987654321" becomes "11987654321", which splits into area code "11" and
    // phone "987654321". formatNumber leaves 11 characters unchanged, while a bare "987654321"
    // gets dddLocal as its area code and shows as "9-8765-4321".
    const QString normalised = normaliseNumber(r.FONE);
    const NumberBoxes boxes = splitNumber(normalised, dddLocal);
    display.dddLocal = boxes.ddd;
    display.fone = boxes.phone;
    r.FONE = formatNumber(normalised);
    display.foneFormat = r.FONE;
    message.log << QStringLiteral("Formatado: ") + r.FONE;
    if (r.CHAMADA_RECEBIDA)
        message.log << QStringLiteral("Tipo da chamada: RECEBIDA");
    else if (r.CHAMADA_EFETUADA)
        message.log << QStringLiteral("Tipo da chamada: EFETUADA");
    // The empty entry separates one message's log lines from the next.
    message.log << QString();

    struct Service {
        const char16_t *word;
        OriginPicture picture;
    };
    // The first entry in table order wins: an origin containing both FACEBOOK and MESSENGER gets
    // Face, and "INSTAGRAM" matches INSTA.
    static constexpr Service services[] = { { u"WHATSAPP", OriginPicture::Whats },
        { u"FACEBOOK", OriginPicture::Face }, { u"TELEGRAM", OriginPicture::Telegram },
        { u"INSTA", OriginPicture::Insta }, { u"MESSENGER", OriginPicture::Messenger } };
    for (const Service &service : services) {
        if (!r.ORIGEM.contains(QStringView(service.word)))
            continue;
        display.picture = service.picture;
        display.labOrigem = r.ORIGEM;
        // Instagram calls travel as cellular calls named after the service.
        if (service.picture == OriginPicture::Insta)
            r.DI = r.ORIGEM;
        else
            r.DIx = r.ORIGEM;
        break;
    }
    message.display = display;
    return message;
}

} // namespace

// Both markers are searched from the start of the line. An end marker appearing before the start
// marker therefore empties the field, even if another one follows. For example, ("a=b<<c", "=",
// "<<") gives "b".
QString fieldBetween(const QString &line, QStringView start, QStringView end)
{
    const qsizetype from = line.indexOf(start);
    const qsizetype to = line.indexOf(end);
    // This also covers a start and end marker that overlap, such as the same marker searched
    // twice.
    if (from < 0 || to < 0 || to < from + start.size())
        return {};
    return line.mid(from + start.size(), to - from - start.size());
}

QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every code unit at or below U+0020 counts as blank, control characters included. Non-ASCII
    // spaces are kept.
    while (begin < end && text.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

std::optional<QString> decodePhoneLine(QByteArrayView bytes)
{
    // The NUL check comes first, because a NUL byte is valid UTF-8 and the decoder alone would
    // accept it.
    if (bytes.contains('\0'))
        return std::nullopt;
    // Only one carriage return is dropped. Any others fall to trimBlanks.
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    // The decoder is stateless, so nothing from a previous line affects this one.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return trimBlanks(text);
}

PhoneMessage parsePhoneLine(const QString &line, const QString &dddLocal)
{
    PhoneMessage message;
    // A line of blanks alone decodes to empty, so it also closes the connection.
    if (line.isEmpty()) {
        message.kind = PhoneMessage::Kind::Close;
        return message;
    }
    if (line.contains(QStringView(kUnknownContact))) {
        message.kind = PhoneMessage::Kind::UnknownContact;
        return message;
    }
    // The "??" IMEI "||" part is read from every line, whatever its kind.
    if (line.contains(u"??")) {
        message.record.IMEI = fieldBetween(line, u"??", u"||");
        message.log << QStringLiteral("IMEI: ") + message.record.IMEI;
    }
    // '#' is tested before '%', so a line holding both is a registration.
    if (line.contains(u'#')) {
        message.kind = PhoneMessage::Kind::Registration;
        return registration(line, std::move(message));
    }
    if (line.contains(u'%')) {
        message.kind = PhoneMessage::Kind::Call;
        return call(line, dddLocal, std::move(message));
    }
    message.kind = PhoneMessage::Kind::Other;
    return message;
}

QString composeRegistration(const RegistrationLine &r)
{
    // The tail always follows ">>", so parsing reads this line back as outgoing.
    return u'#' + r.ip + u'$' + r.port + u'*' + r.device + u'!' + r.android + u'=' + r.imei
        + QStringLiteral(">>") + r.tail;
}

QString composeCall(const CallLine &c)
{
    QString line;
    if (c.imei)
        line += QStringLiteral("??") + *c.imei + QStringLiteral("||");
    line += u'%' + c.device + u'=' + c.origin;
    if (c.message)
        line += QStringLiteral("*<>*") + *c.message;
    line += (c.outgoing ? QStringLiteral(">>") : QStringLiteral("<<")) + c.number;
    return line;
}

} // namespace tivor::bridge
