// The phone's line format as pure functions: a table of lines and what
// each does, numbers, decoding of received bytes, and lines composed as a
// phone sends them read back field by field.
#include "bridge/phoneline.h"
#include "bridge/phonenumber.h"

#include <gtest/gtest.h>

using namespace tivor::bridge;
using Kind = PhoneMessage::Kind;

namespace {

// One input line with everything parsePhoneLine must yield for it: the kind, whether it starts
// delivery, the record fields, the log lines in order, and the display, if there is one.
struct LineRow {
    const char *name;
    QString line;
    Kind kind;
    bool delivers;
    CallRecord record;
    QStringList log;
    std::optional<CallDisplay> display;
};

// The two direction flags are always set opposite to each other, so rows that expect neither flag
// set build their record by hand.
CallRecord call(QString di, QString origem, QString dix, QString fone, bool out)
{
    CallRecord r;
    r.DI = std::move(di);
    r.ORIGEM = std::move(origem);
    r.DIx = std::move(dix);
    r.FONE = std::move(fone);
    r.CHAMADA_EFETUADA = out;
    r.CHAMADA_RECEBIDA = !out;
    return r;
}

// Arguments follow CallDisplay's field order (dispositivo, dddLocal, fone, foneFormat, picture,
// labOrigem), which is the order expectDisplay checks.
CallDisplay shows(QString dispositivo, QString ddd, QString fone, QString formatted,
    std::optional<OriginPicture> picture, std::optional<QString> label)
{
    return { std::move(dispositivo), std::move(ddd), std::move(fone), std::move(formatted), picture,
        std::move(label) };
}

// A call's log is device, origin, received number and formatted number, then the type line unless
// type is null, and always an empty string last.
QStringList callLog(const QString &di, const QString &origem, const QString &received,
    const QString &formatted, const char *type)
{
    QStringList log { "Dispositivo: " + di, "Origem: " + origem, "Recebido: " + received,
        "Formatado: " + formatted };
    if (type)
        log << QString::fromLatin1(type);
    log << QString();
    return log;
}

std::vector<LineRow> lineRows()
{
    std::vector<LineRow> rows;
    const QString whats = "WHATSAPP - (Voz)";
    // The origin gains " - (Voz)" and DIx repeats it; the display splits 11987654321 into area
    // code "11" and "987654321".
    rows.push_back({ "incoming WhatsApp voice", "%Phone1=WHATSAPP<<11987654321", Kind::Call, true,
        call("Phone1", whats, whats, "11987654321", false),
        callLog("Phone1", whats, "11987654321", "11987654321", "Tipo da chamada: RECEBIDA"),
        shows("Phone1", "11", "987654321", "11987654321", OriginPicture::Whats, whats) });
    // With ">>" there is no "<<", so the origin read up to "<<" is empty: ORIGEM is only " -
    // (Voz)" and DIx falls back to CELULAR. Eight digits are stored formatted as "3333-4444".
    rows.push_back({ "outgoing cellular, 8 digits", "%Phone1=>>33334444", Kind::Call, true,
        call("Phone1", " - (Voz)", "CELULAR", "3333-4444", true),
        callLog("Phone1", " - (Voz)", "33334444", "3333-4444", "Tipo da chamada: EFETUADA"),
        shows("Phone1", "", "33334444", "3333-4444", OriginPicture::Celular, "CELULAR") });
    // Nine digits are stored formatted as 9-8765-4321, with no area code box.
    rows.push_back({ "incoming cellular, 9 digits", "%Phone1=<<987654321", Kind::Call, true,
        call("Phone1", " - (Voz)", "CELULAR", "9-8765-4321", false),
        callLog("Phone1", " - (Voz)", "987654321", "9-8765-4321", "Tipo da chamada: RECEBIDA"),
        shows("Phone1", "", "987654321", "9-8765-4321", OriginPicture::Celular, "CELULAR") });
    // Ten digits are stored unformatted, and the whole number goes in the phone box.
    rows.push_back({ "10 digits: no hyphen, no area code box", "%Phone1=<<1133334444", Kind::Call, true,
        call("Phone1", " - (Voz)", "CELULAR", "1133334444", false),
        callLog("Phone1", " - (Voz)", "1133334444", "1133334444", "Tipo da chamada: RECEBIDA"),
        shows("Phone1", "", "1133334444", "1133334444", OriginPicture::Celular, "CELULAR") });
    // 551187654321 keeps its last 11 digits, 51187654321, so the area code box shows "51".
    rows.push_back({ "12 digits keep the last 11", "%Phone1=<<551187654321", Kind::Call, true,
        call("Phone1", " - (Voz)", "CELULAR", "51187654321", false),
        callLog("Phone1", " - (Voz)", "551187654321", "51187654321", "Tipo da chamada: RECEBIDA"),
        shows("Phone1", "51", "187654321", "51187654321", OriginPicture::Celular, "CELULAR") });
    // Hyphens go from both the device ("Cel-A" becomes "CelA") and the number, before the number's
    // length decides how it is split.
    rows.push_back({ "hyphens removed first", "%Cel-A=WHATSAPP<<11-98765-4321", Kind::Call, true,
        call("CelA", whats, whats, "11987654321", false),
        callLog("CelA", whats, "11987654321", "11987654321", "Tipo da chamada: RECEBIDA"),
        shows("CelA", "11", "987654321", "11987654321", OriginPicture::Whats, whats) });
    {
        // "*<>*" separates the origin from the message, the origin gets " - (Texto)", and the
        // message line comes before the call's log lines.
        CallRecord r = call("Phone1", "TELEGRAM - (Texto)", "TELEGRAM - (Texto)", "11987654321", false);
        r.MENSAGEM = "Olá, pode falar?";
        QStringList log { "Mensagem: Olá, pode falar?" };
        log << callLog("Phone1", r.ORIGEM, "11987654321", "11987654321", "Tipo da chamada: RECEBIDA");
        rows.push_back(
            { "Telegram text call", "%Phone1=TELEGRAM*<>*Olá, pode falar?<<11987654321", Kind::Call, true, r,
                log, shows("Phone1", "11", "987654321", "11987654321", OriginPicture::Telegram, r.ORIGEM) });
    }
    {
        const QString face = "FACEBOOK - (Voz)";
        CallRecord r = call("Phone1", face, face, "11987654321", false);
        r.IMEI = "358123456789012";
        QStringList log { "IMEI: 358123456789012" };
        log << callLog("Phone1", face, "11987654321", "11987654321", "Tipo da chamada: RECEBIDA");
        rows.push_back({ "IMEI part before a Facebook call",
            "??358123456789012||%Phone1=FACEBOOK<<11987654321", Kind::Call, true, r, log,
            shows("Phone1", "11", "987654321", "11987654321", OriginPicture::Face, face) });
    }
    {
        const QString insta = "INSTAGRAM - (Voz)";
        // Instagram replaces DI with the origin and delivers DIx as CELULAR, while the display
        // keeps Phone1 and the Insta picture.
        rows.push_back(
            { "Instagram: device named after it, delivered as cellular", "%Phone1=INSTAGRAM<<11987654321",
                Kind::Call, true, call(insta, insta, "CELULAR", "11987654321", false),
                callLog("Phone1", insta, "11987654321", "11987654321", "Tipo da chamada: RECEBIDA"),
                shows("Phone1", "11", "987654321", "11987654321", OriginPicture::Insta, insta) });
    }
    rows.push_back({ "Messenger", "%Phone1=MESSENGER<<21987654321", Kind::Call, true,
        call("Phone1", "MESSENGER - (Voz)", "MESSENGER - (Voz)", "21987654321", false),
        callLog("Phone1", "MESSENGER - (Voz)", "21987654321", "21987654321", "Tipo da chamada: RECEBIDA"),
        shows("Phone1", "21", "987654321", "21987654321", OriginPicture::Messenger, "MESSENGER - (Voz)") });
    // The service name before ">>" is ignored, so the picture is Celular.
    rows.push_back({ "outgoing WhatsApp: no \"<<\", so no origin", "%Phone1=WHATSAPP>>11987654321",
        Kind::Call, true, call("Phone1", " - (Voz)", "CELULAR", "11987654321", true),
        callLog("Phone1", " - (Voz)", "11987654321", "11987654321", "Tipo da chamada: EFETUADA"),
        shows("Phone1", "11", "987654321", "11987654321", OriginPicture::Celular, "CELULAR") });
    // The 30 characters after "<<" are 25 ones and "98765", so "432100000" is dropped; keeping the
    // last 11 digits gives "11111198765", split as "11" and "111198765".
    rows.push_back(
        { "the number is the 30 characters after its marker", "%P=<<" + QString(25, u'1') + "98765432100000",
            Kind::Call, true, call("P", " - (Voz)", "CELULAR", "11111198765", false),
            callLog("P", " - (Voz)", QString(25, u'1') + "98765", "11111198765", "Tipo da chamada: RECEBIDA"),
            shows("P", "11", "111198765", "11111198765", OriginPicture::Celular, "CELULAR") });
    // With no "=", both device and ORIGEM are empty, with no " - (Voz)" at all, yet DIx is still
    // CELULAR.
    rows.push_back({ "no \"=\": empty device and origin", "%Phone1WHATSAPP<<1133334444", Kind::Call, true,
        call("", "", "CELULAR", "1133334444", false),
        callLog("", "", "1133334444", "1133334444", "Tipo da chamada: RECEBIDA"),
        shows("", "", "1133334444", "1133334444", OriginPicture::Celular, "CELULAR") });
    {
        // The origin is read up to "<<": without a number there is none.
        CallRecord r;
        r.DI = "Phone1";
        r.ORIGEM = " - (Voz)";
        // With no number the line is still shown and logged, without a type line, and is not
        // delivered; the display has no picture or label.
        rows.push_back({ "no number: shown, not delivered", "%Phone1=WHATSAPP", Kind::Call, false, r,
            callLog("Phone1", " - (Voz)", "", "", nullptr),
            shows("Phone1", "", "", "", std::nullopt, std::nullopt) });
    }
    // Lines of 4 and of 7 characters both parse as ShortCall and log the raw line as sent, with no
    // record.
    rows.push_back({ "4 characters", "%abc", Kind::ShortCall, false, {},
        { "Tipo da chamada: EFETUADA", "Formatado (enviado): %abc" }, std::nullopt });
    rows.push_back({ "7 characters", "%P=>>12", Kind::ShortCall, false, {},
        { "Tipo da chamada: EFETUADA", "Formatado (enviado): %P=>>12" }, std::nullopt });
    // "Contato_não_localizado", alone or in a call's number place, logs nothing and closes.
    rows.push_back(
        { "unknown contact", "Contato_não_localizado", Kind::UnknownContact, false, {}, {}, std::nullopt });
    rows.push_back({ "unknown contact inside a call", "%Phone1=WHATSAPP<<Contato_não_localizado",
        Kind::UnknownContact, false, {}, {}, std::nullopt });
    // After decoding, a blank line is empty and closes the connection.
    rows.push_back({ "empty line", "", Kind::Close, false, {}, {}, std::nullopt });
    {
        CallRecord r;
        r.IP = "192.168.0.5";
        r.PO = "5000";
        r.DI = "Phone1";
        r.VER = "9";
        r.IMEI = "358123456789012";
        r.FONE = "CADASTRO";
        r.CADASTRO = true;
        // The layout is "#ip$port*device!version=imei>>CADASTRO"; the six log lines follow that
        // order, and the line starts delivery.
        rows.push_back({ "registration", "#192.168.0.5$5000*Phone1!9=358123456789012>>CADASTRO",
            Kind::Registration, true, r,
            { "IP: 192.168.0.5", "Porta: 5000", "Dispositivo: Phone1", "Versão Android: 9",
                "IMEI: 358123456789012", "Recebido: CADASTRO" },
            std::nullopt });
    }
    {
        CallRecord r;
        r.IP = "10.0.0.2";
        r.PO = "6000";
        r.DI = "Moto G";
        r.VER = "11";
        r.IMEI = "35000";
        // Ending in "<<" leaves the received part empty, so CADASTRO stays false, FONE stays empty
        // and nothing is delivered.
        rows.push_back({ "registration with \"<<\" and no confirmation", "#10.0.0.2$6000*Moto G!11=35000<<",
            Kind::Registration, false, r,
            { "IP: 10.0.0.2", "Porta: 6000", "Dispositivo: Moto G", "Versão Android: 11", "IMEI: 35000",
                "Recebido: " },
            std::nullopt });
    }
    {
        CallRecord r;
        r.DI = "Phone1";
        r.VER = "9";
        r.CADASTRO = true;
        // With no "$" both IP and port are empty, and with no ">>" the IMEI is empty; the line
        // still counts as a registration that delivers, with CADASTRO set while FONE stays empty.
        rows.push_back(
            { "registration with markers missing", "#192.168.0.5*Phone1!9=CADASTRO", Kind::Registration, true,
                r, { "IP: ", "Porta: ", "Dispositivo: Phone1", "Versão Android: 9", "IMEI: ", "Recebido: " },
                std::nullopt });
    }
    {
        CallRecord r;
        r.IMEI = "123";
        // An IMEI part alone is Other: logged but not delivered, and the connection is kept.
        rows.push_back(
            { "only an IMEI part", "??123||", Kind::Other, false, r, { "IMEI: 123" }, std::nullopt });
    }
    {
        CallRecord r;
        rows.push_back(
            { "IMEI part without its end", "??123", Kind::Other, false, r, { "IMEI: " }, std::nullopt });
    }
    // Text that matches no marker is Other with nothing logged, so a scanner's request keeps the
    // connection open.
    rows.push_back(
        { "a network scan's request line", "GET / HTTP/1.1", Kind::Other, false, {}, {}, std::nullopt });
    return rows;
}

void expectDisplay(const std::optional<CallDisplay> &got, const std::optional<CallDisplay> &want)
{
    // The presence check comes first, so the field checks never read an empty optional.
    ASSERT_EQ(got.has_value(), want.has_value());
    if (!want)
        return;
    EXPECT_EQ(got->dispositivo, want->dispositivo);
    EXPECT_EQ(got->dddLocal, want->dddLocal);
    EXPECT_EQ(got->fone, want->fone);
    EXPECT_EQ(got->foneFormat, want->foneFormat);
    EXPECT_EQ(got->picture, want->picture);
    EXPECT_EQ(got->labOrigem, want->labOrigem);
}

// Fields are compared one by one, so a failure names the field.
void expectRecord(const CallRecord &got, const CallRecord &want)
{
    EXPECT_EQ(got.IP, want.IP);
    EXPECT_EQ(got.PO, want.PO);
    EXPECT_EQ(got.DI, want.DI);
    EXPECT_EQ(got.DIx, want.DIx);
    EXPECT_EQ(got.VER, want.VER);
    EXPECT_EQ(got.IMEI, want.IMEI);
    EXPECT_EQ(got.ORIGEM, want.ORIGEM);
    EXPECT_EQ(got.MENSAGEM, want.MENSAGEM);
    EXPECT_EQ(got.FONE, want.FONE);
    EXPECT_EQ(got.CADASTRO, want.CADASTRO);
    EXPECT_EQ(got.CHAMADA_EFETUADA, want.CHAMADA_EFETUADA);
    EXPECT_EQ(got.CHAMADA_RECEBIDA, want.CHAMADA_RECEBIDA);
}

} // namespace

TEST(PhoneLine, EachLineDoesWhatItsKindSays)
{
    for (const LineRow &row : lineRows()) {
        SCOPED_TRACE(row.name);
        const PhoneMessage m = parsePhoneLine(row.line);
        EXPECT_EQ(m.kind, row.kind);
        EXPECT_EQ(m.startsDelivery(), row.delivers);
        // Every kind except Registration and Other closes the connection.
        EXPECT_EQ(m.closesConnection(), row.kind != Kind::Registration && row.kind != Kind::Other);
        expectRecord(m.record, row.record);
        EXPECT_EQ(m.log, row.log);
        expectDisplay(m.display, row.display);
    }
}

TEST(PhoneLine, FieldsAreBetweenFirstOccurrencesAndEmptyWithoutEitherMarker)
{
    // The field lies between the first start marker and the first end marker in the whole line; if
    // either is missing, or the end comes first (as in "a<<b=c"), the field is empty.
    const struct {
        const char *line, *start, *end, *field;
    } rows[] = {
        { "a=b<<c<<d", "=", "<<", "b" },
        { "a=b", "=", "<<", "" }, // no end marker
        { "ab<<c", "=", "<<", "" }, // no start marker
        { "a<<b=c", "=", "<<", "" }, // end before start
        { "a=<<", "=", "<<", "" }, // nothing between
        { "*<>*x*<>*y<<", "*<>*", "<<", "x*<>*y" },
        { "$5000*A*B", "$", "*", "5000" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(fieldBetween(row.line, QString(row.start), QString(row.end)), row.field);
    }
}

TEST(PhoneNumber, NormalisedSplitAndFormatted)
{
    const struct {
        // Eight characters get a hyphen after the fourth, nine are split 1-4-4, ten and eleven
        // stay unformatted, and thirteen keep their last eleven. " 2345678" has eight characters
        // counting the blank, so it becomes " 234-5678" before trimming.
        const char *received, *normalised, *ddd, *phone, *formatted;
    } rows[] = {
        { "33334444", "33334444", "", "33334444", "3333-4444" },
        { "987654321", "987654321", "", "987654321", "9-8765-4321" },
        { "1133334444", "1133334444", "", "1133334444", "1133334444" },
        { "11987654321", "11987654321", "11", "987654321", "11987654321" },
        { "5511987654321", "11987654321", "11", "987654321", "11987654321" },
        { "1234567", "1234567", "", "1234567", "1234567" }, { "", "", "", "", "" },
        { " 2345678", " 2345678", "", " 2345678", "234-5678" }, // formatted, then trimmed
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.received);
        const QString normalised = normaliseNumber(row.received);
        EXPECT_EQ(normalised, row.normalised);
        const NumberBoxes boxes = splitNumber(normalised, "");
        EXPECT_EQ(boxes.ddd, row.ddd);
        EXPECT_EQ(boxes.phone, row.phone);
        EXPECT_EQ(formatNumber(normalised), row.formatted);
    }
    // The second argument fills the area code box when the number carries none, as with this
    // 10-digit number.
    EXPECT_EQ(splitNumber("1133334444", "47").ddd, "47");
}

// Decoding trims blanks and control characters at both ends; a NUL byte or invalid UTF-8 gives
// nullopt, while a line of only blanks gives an empty string, which parses as Close.
TEST(PhoneLine, ReceivedBytesAreUtf8TextWithoutNul)
{
    const struct {
        const char *name;
        QByteArray bytes;
        std::optional<QString> text;
    } rows[] = {
        { "plain", "%Phone1=WHATSAPP<<11987654321", QString("%Phone1=WHATSAPP<<11987654321") },
        { "carriage return and blanks", "  %P=<<1133334444 \t\r", QString("%P=<<1133334444") },
        { "control characters trimmed like blanks", "\x01\x1f%P\x1b", QString("%P") },
        { "accented", "Contato_n\xc3\xa3o_localizado", QString::fromUtf8("Contato_não_localizado") },
        { "only blanks", " \r", QString() },
        { "NUL byte", QByteArray("%P=<<11\0 987", 12), std::nullopt },
        { "Latin-1, not UTF-8", "Contato_n\xe3o_localizado", std::nullopt },
        { "overlong encoding", "%\xc0\xaf", std::nullopt },
        { "surrogate half", "%\xed\xa0\x80", std::nullopt },
        { "cut multibyte sequence", "%P=\xe2\x82", std::nullopt },
        { "binary", "\x16\x03\x01\x02\x01\xfc\x03\x03", std::nullopt },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decodePhoneLine(row.bytes), row.text);
    }
}

// Six services, five numbers, voice or text: 60 composed lines, each parsed back.
TEST(PhoneLine, ComposedCallsReadBackFieldByField)
{
    const struct {
        const char *origin;
        OriginPicture picture;
    } services[] = { { "", OriginPicture::Celular }, { "WHATSAPP", OriginPicture::Whats },
        { "TELEGRAM", OriginPicture::Telegram }, { "MESSENGER", OriginPicture::Messenger },
        { "FACEBOOK", OriginPicture::Face }, { "INSTAGRAM", OriginPicture::Insta } };
    const char *numbers[] = { "33334444", "987654321", "1133334444", "11987654321", "5511987654321" };
    for (const auto &service : services) {
        for (const char *number : numbers) {
            for (const bool text : { false, true }) {
                CallLine c;
                c.device = "Galaxy A";
                c.origin = service.origin;
                c.number = number;
                if (text)
                    c.message = "Oi, tudo bem? 50% ok";
                c.imei = "358123456789012";
                const QString line = composeCall(c);
                SCOPED_TRACE(line.toStdString());
                const PhoneMessage m = parsePhoneLine(line);
                ASSERT_EQ(m.kind, Kind::Call);
                ASSERT_TRUE(m.startsDelivery());
                // A text call changes the suffix to " - (Texto)" and carries the message.
                const QString origem = c.origin + (text ? " - (Texto)" : " - (Voz)");
                const bool named = service.picture != OriginPicture::Celular;
                const bool insta = service.picture == OriginPicture::Insta;
                EXPECT_EQ(m.record.ORIGEM, origem);
                EXPECT_EQ(m.record.MENSAGEM, text ? *c.message : QString());
                // FONE holds the normalised number in its formatted form, for example
                // "5511987654321" becomes "11987654321".
                EXPECT_EQ(m.record.FONE, formatNumber(normaliseNumber(number)));
                EXPECT_EQ(m.record.IMEI, *c.imei);
                // Instagram moves the origin into DI and delivers DIx as CELULAR; the other named
                // services deliver DIx as the origin, and the empty service as CELULAR.
                EXPECT_EQ(m.record.DI, insta ? origem : c.device);
                EXPECT_EQ(m.record.DIx, named && !insta ? origem : "CELULAR");
                EXPECT_TRUE(m.record.CHAMADA_RECEBIDA);
                EXPECT_EQ(m.display->picture, service.picture);
            }
        }
    }
    // Outgoing calls carry their number; the origin is read only up to "<<".
    CallLine out { "Phone1", "", std::nullopt, "1133334444", true, std::nullopt };
    EXPECT_EQ(composeCall(out), "%Phone1=>>1133334444");
    const PhoneMessage m = parsePhoneLine(composeCall(out));
    EXPECT_TRUE(m.record.CHAMADA_EFETUADA);
    EXPECT_EQ(m.record.FONE, "1133334444");
}

TEST(PhoneLine, ComposedRegistrationReadsBack)
{
    // tail is left at its default; the expected line ends in ">>CADASTRO", and the last check
    // shows that a cleared tail no longer starts delivery.
    RegistrationLine r { "192.168.0.5", "5000", "Phone1", "9", "358123456789012" };
    const QString line = composeRegistration(r);
    EXPECT_EQ(line, "#192.168.0.5$5000*Phone1!9=358123456789012>>CADASTRO");
    const PhoneMessage m = parsePhoneLine(line);
    EXPECT_EQ(m.kind, Kind::Registration);
    EXPECT_EQ(m.record.IP, r.ip);
    EXPECT_EQ(m.record.PO, r.port);
    EXPECT_EQ(m.record.DI, r.device);
    EXPECT_EQ(m.record.VER, r.android);
    EXPECT_EQ(m.record.IMEI, r.imei);
    EXPECT_TRUE(m.record.CADASTRO);

    r.tail.clear();
    EXPECT_FALSE(parsePhoneLine(composeRegistration(r)).startsDelivery());
}
