/*
 * Synthesizes telephone-line audio as float signals at kRate. It has generators for tones,
 * cadences, DTMF, FSK caller ID (through spandsp's transmitter, or through its own modulator when
 * the shape is changed), ringing, hook clicks, chords and speech read from files or made with
 * espeak-ng. Helpers scale signals to a peak level, add noise, mix signals at time offsets and
 * write WAV files. A scenario text is parsed into events, each key checked against a table for its
 * kind. renderScenario then mixes those events onto two lines and gives each line its noise floor,
 * drawing all randomness from one generator seeded by the scenario.
 */
#include "linesim.h"

#include "controls/decoderfile.h"

#include <QDir>
#include <QProcess>

#include <samplerate.h>
#include <sndfile.h>
#include <spandsp.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>
#include <numbers>

namespace tivor::linesim {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Rounds seconds times kRate to a whole sample count; a negative duration gives 0.
std::size_t samples(double seconds)
{
    // Beyond what any vector holds the count is still a count (a vector
    // then refuses it) rather than an undefined conversion.
    constexpr double kMost = 1e18;
    return static_cast<std::size_t>(std::clamp(std::round(seconds * kRate), 0.0, kMost));
}

// Converts dBFS to a linear amplitude: 0 dB gives 1.0, -6 dB about 0.5 and -20 dB gives 0.1.
double dbToAmplitude(double db)
{
    return std::pow(10.0, db / 20.0);
}

// The string lists the keypad four keys to a row. Index i picks the low tone from i / 4 and the
// high tone from i % 4: '5' is index 5, which gives 770 and 1336 Hz. Any other key gives {0, 0},
// which dtmf turns into silence because sin(0) is zero.
std::pair<double, double> dtmfPair(QChar key)
{
    static const char *rows = "123A456B789C*0#D";
    static const double low[] = {697, 770, 852, 941};
    static const double high[] = {1209, 1336, 1477, 1633};
    const char *at = std::strchr(rows, key.toUpper().toLatin1());
    // A null character converts to byte 0, and strchr would match the string's terminator at index
    // 16, so it is refused here.
    if (!at || key.isNull())
        return {0, 0};
    const auto i = at - rows;
    return {low[i / 4], high[i % 4]};
}

// A first-order high-pass: the card's coupling capacitor.
void acCouple(Signal &s, double cornerHz)
{
    // This is a first-order high-pass, y[n] = a * (y[n-1] + x[n] - x[n-1]) with a = RC / (RC +
    // 1/kRate). A steady input decays toward zero, and a lower corner puts a closer to 1, so the
    // decay is slower. The state starts at zero, so a signal that does not start at zero sees a
    // step at its first sample.
    const double rc = 1.0 / (kTwoPi * cornerHz);
    const double a = rc / (rc + 1.0 / kRate);
    float prevIn = 0, prevOut = 0;
    for (float &x : s) {
        const float y = static_cast<float>(a * (prevOut + x - prevIn));
        prevIn = x;
        prevOut = y;
        x = y;
    }
}

} // namespace

Signal silence(double seconds)
{
    return Signal(samples(seconds), 0.0f);
}

// Starts at phase zero, with its peak taken from peakDb, so 0 dB swings to ±1.
Signal tone(double frequency, double seconds, double peakDb)
{
    Signal s(samples(seconds));
    const double a = dbToAmplitude(peakDb);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>(a * std::sin(kTwoPi * frequency * i / kRate));
    return s;
}

// The tone is made in one piece and then gated, so the bursts keep one continuous phase. A sample
// is silenced when its time in ms, modulo on + off, is at least on: with 250/250, 0–249 ms sound
// and 250–499 ms are silent.
Signal cadence(double frequency, double onMs, double offMs, double seconds, double peakDb)
{
    Signal s = tone(frequency, seconds, peakDb);
    const double period = onMs + offMs;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (std::fmod(i * 1000.0 / kRate, period) >= onMs)
            s[i] = 0;
    }
    return s;
}

// Each key is onMs of its tone pair followed by offMs of silence, the last key included. The phase
// restarts for each key. frequencyOffset is a fraction, so 0.01 moves 697 Hz to about 704 Hz.
Signal dtmf(const QString &digits, int onMs, int offMs, double peakDb, double twistDb, double frequencyOffset)
{
    Signal s;
    // The high tone twistDb above the low one; the pair's peak at peakDb.
    const double high = dbToAmplitude(twistDb / 2), low = dbToAmplitude(-twistDb / 2);
    const double scale = dbToAmplitude(peakDb) / (high + low);
    for (QChar key : digits) {
        const auto [fl, fh] = dtmfPair(key);
        const std::size_t n = samples(onMs / 1000.0);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            s.push_back(static_cast<float>(scale * (low * std::sin(kTwoPi * fl * (1 + frequencyOffset) * t)
                                                    + high * std::sin(kTwoPi * fh * (1 + frequencyOffset) * t))));
        }
        s.resize(s.size() + samples(offMs / 1000.0), 0.0f);
    }
    return s;
}

namespace {

// The message bytes with their checksum.
std::vector<uint8_t> callerIdMessage(adsi_tx_state_t *tx, FskFormat format, const CallerIdData &id)
{
    // Holds the type byte, the length byte and every field. adsi_add_field appends at len and
    // returns the new length.
    uint8_t msg[256];
    int len = 0;
    const QByteArray number = id.number.toLatin1(), name = id.name.toLatin1(), date = id.date.toLatin1();
    const QByteArray absentNumber = id.absentNumber.toLatin1(), absentName = id.absentName.toLatin1();
    // Empty values are left out, so a field that is not given never appears as a zero-length
    // field.
    auto add = [&](uint8_t field, const QByteArray &value) {
        if (!value.isEmpty())
            len = adsi_add_field(tx, msg, len, field, reinterpret_cast<const uint8_t *>(value.constData()),
                                 static_cast<int>(value.size()));
    };
    // SDMF carries only the date and the number; the name and the absence fields are not sent in
    // this format.
    if (format == FskFormat::Sdmf) {
        // Type, length, then the date and the number with no field headers.
        const QByteArray body = date + number;
        msg[0] = CLASS_SDMF_CALLERID;
        msg[1] = static_cast<uint8_t>(body.size());
        std::memcpy(msg + 2, body.constData(), static_cast<std::size_t>(body.size()));
        len = 2 + static_cast<int>(body.size());
    } else {
        // A length of -1 starts a new message holding just the type byte. The fields then follow
        // in a fixed order: date, number, number absence, name, name absence.
        len = adsi_add_field(tx, msg, -1, CLASS_MDMF_CALLERID, nullptr, 0);
        add(MCLASS_DATETIME, date);
        add(MCLASS_CALLER_NUMBER, number);
        add(MCLASS_ABSENCE1, absentNumber);
        add(MCLASS_CALLER_NAME, name);
        add(MCLASS_ABSENCE2, absentName);
        // The length byte counts everything after the type and length bytes.
        msg[1] = static_cast<uint8_t>(len - 2); // spandsp's transmitter sets it only when it sends
    }
    std::vector<uint8_t> bytes(msg, msg + len);
    // The checksum byte makes the sum of all bytes, itself included, zero modulo 256. Bytes that
    // add up to 0x1F3 get 0x0D.
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    bytes.push_back(static_cast<uint8_t>(-sum & 0xFF));
    return bytes;
}

// Continuous-phase FSK of a bit timeline: runs of one tone with their
// lengths in bits (fractions allowed).
Signal modulate(FskStandard standard, const std::vector<std::pair<bool, double>> &runs, const FskShape &shape)
{
    // Bell 202 uses a mark of 1200 Hz and a space of 2200 Hz; V.23 uses 1300 Hz and 2100 Hz.
    const double mark = standard == FskStandard::Bell202 ? 1200 : 1300;
    const double space = standard == FskStandard::Bell202 ? 2200 : 2100;
    // The length of one bit in samples. A rateOffset of 0.01 sends at 1212 baud, so every bit is a
    // little shorter.
    const double bit = kRate / (1200.0 * (1 + shape.rateOffset)); // samples
    // Spaces are played tiltDb below marks; a negative tilt makes them louder.
    const double spaceGain = dbToAmplitude(-shape.tiltDb);
    // Run boundaries in samples; a lone space bit comes out spaceShortBits
    // shorter than a lone mark bit: each space run loses half of that,
    // a quarter at each end, to the marks around it.
    std::vector<std::pair<bool, double>> ends;
    double at = 0;
    for (const auto &[isMark, bits] : runs) {
        at += bits * bit;
        ends.push_back({isMark, at});
    }
    // The final run's end is not moved, so the shaping changes where the tone switches but not the
    // signal's total length.
    const double shift = shape.spaceShortBits * bit / 4;
    for (std::size_t i = 0; i + 1 < ends.size(); ++i)
        ends[i].second += ends[i].first ? shift : -shift;
    Signal s(static_cast<std::size_t>(std::ceil(at)));
    double phase = 0;
    std::size_t run = 0;
    for (std::size_t n = 0; n < s.size(); ++n) {
        // A sample belongs to the next run once its centre, n + 0.5, reaches the current run's
        // end.
        while (run + 1 < ends.size() && n + 0.5 >= ends[run].second)
            ++run;
        const bool isMark = ends[run].first;
        // The phase accumulates from sample to sample, so a switch of frequency causes no jump in
        // the waveform; only the amplitude changes on spaces.
        phase += kTwoPi * (isMark ? mark : space) / kRate;
        s[n] = static_cast<float>((isMark ? 1.0 : spaceGain) * std::sin(phase));
    }
    return s;
}

// Lays out the bit timeline: seizure bits alternating and starting with a space, markBits of
// marks, then for each byte a space start bit, eight data bits least significant first and
// stopBits of marks, then 4 closing marks. put merges neighbouring runs of the same tone, so after
// an even seizure its last mark joins the mark run.
Signal shapedCallerId(FskStandard standard, const std::vector<uint8_t> &bytes, const FskShape &shape)
{
    std::vector<std::pair<bool, double>> runs;
    auto put = [&](bool isMark, double bits) {
        if (!runs.empty() && runs.back().first == isMark)
            runs.back().second += bits;
        else
            runs.push_back({isMark, bits});
    };
    for (int i = 0; i < shape.seizureBits; ++i)
        put(i % 2 != 0, 1);
    put(true, shape.markBits);
    for (uint8_t byte : bytes) {
        put(false, 1);
        for (int b = 0; b < 8; ++b)
            put((byte >> b) & 1, 1);
        put(true, shape.stopBits);
    }
    put(true, 4);
    Signal s = modulate(standard, runs, shape);
    // The lead lasts 0.25 s: 20 ms at zero, then a 0.5 step that the 8 Hz coupling lets die away.
    // The alert tones are added from 0.1 s to 0.2 s, and the last 50 ms are a pause before the FSK
    // begins.
    if (shape.alert) {
        // The line reversal (a step through the card's coupling), then the
        // dual-tone alert, 100 ms of 2130 and 2750 Hz, and a pause.
        Signal lead(static_cast<std::size_t>(0.25 * kRate), 0.0f);
        for (std::size_t n = 0; n < lead.size(); ++n)
            lead[n] = n < static_cast<std::size_t>(0.02 * kRate) ? 0.0f : 0.5f;
        acCouple(lead, 8.0);
        for (std::size_t n = 0; n < static_cast<std::size_t>(0.1 * kRate); ++n) {
            const double t = static_cast<double>(n) / kRate;
            lead[n + static_cast<std::size_t>(0.1 * kRate)] +=
                static_cast<float>(0.5 * (std::sin(kTwoPi * 2130 * t) + std::sin(kTwoPi * 2750 * t)));
        }
        s.insert(s.begin(), lead.begin(), lead.end());
    }
    return s;
}

} // namespace

Signal fskCallerId(FskStandard standard, FskFormat format, const CallerIdData &id, double peakDb,
                   const FskShape &shape)
{
    // Bell 202 uses spandsp's CLASS standard and V.23 its CLIP standard. The state is freed below
    // on both paths.
    adsi_tx_state_t *tx = adsi_tx_init(nullptr, standard == FskStandard::Bell202 ? ADSI_STANDARD_CLASS
                                                                                 : ADSI_STANDARD_CLIP);
    std::vector<uint8_t> bytes = callerIdMessage(tx, format, id);
    Signal s;
    // A default shape uses spandsp's own transmitter. Any changed field switches to
    // shapedCallerId, which uses the checksum computed above.
    if (shape == FskShape{}) {
        adsi_tx_put_message(tx, bytes.data(), static_cast<int>(bytes.size() - 1)); // it adds the checksum
        int16_t buffer[160];
        // Pulls 160-sample chunks until the transmitter has nothing left, with at most 10,000
        // chunks as an upper bound.
        for (int guard = 0; guard < 10'000; ++guard) {
            const int n = adsi_tx(tx, buffer, 160);
            if (n <= 0)
                break;
            for (int i = 0; i < n; ++i)
                s.push_back(buffer[i] / 32768.0f);
        }
    } else {
        s = shapedCallerId(standard, bytes, shape);
    }
    adsi_tx_free(tx);
    // The result is scaled to peakDb, so the transmitter's own output level has no effect on the
    // final level.
    scaleToPeak(s, peakDb);
    return s;
}

// tanh(4 sin) is close to a square wave with rounded edges. Scaling comes last, so the peak is set
// after the sag the coupling adds.
Signal ring(double seconds, double frequency, double peakDb)
{
    Signal s(samples(seconds));
    // The protection diodes clip the loud ring wave softly...
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>(std::tanh(4.0 * std::sin(kTwoPi * frequency * i / kRate)));
    // ...and the card's input capacitor makes the tops sag.
    acCouple(s, 8.0);
    scaleToPeak(s, peakDb);
    return s;
}

// Each step time flips the level once the sample's time has passed it: 1 from 0 ms, 0 from 4 ms, 1
// from 6 ms, 0 from 11 ms and 1 from 13 ms on, for 0.12 s in all.
Signal hookClick(double peakDb)
{
    // The loop current switching for good, after two contact bounces.
    Signal s(samples(0.12), 0.0f);
    const double steps[] = {0.0, 0.004, 0.006, 0.011, 0.013};
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        int level = 0;
        for (double at : steps)
            level = t >= at ? 1 - level : level;
        s[i] = static_cast<float>(level);
    }
    // The line transformer passes little above a few hundred hertz of
    // such a step; the card's coupling then turns it into a dying swing.
    float smooth = 0;
    // A one-pole low-pass at 120 Hz rounds off the edges of the steps.
    const float alpha = static_cast<float>(1.0 - std::exp(-kTwoPi * 120.0 / kRate));
    for (float &x : s) {
        smooth += alpha * (x - smooth);
        x = smooth;
    }
    // A 20 Hz high-pass follows, so the final step decays instead of holding a constant offset.
    acCouple(s, 20.0);
    scaleToPeak(s, peakDb);
    return s;
}

// Appends random chords of 150–600 ms until the length reaches seconds; the last chord is not cut,
// so the result can run longer. Each note adds harmonics 1 to 3 at 1/h, leaving out any at or
// above half of kRate. The envelope rises over 10 ms and then decays with a 0.4 s time constant.
Signal chords(double seconds, double peakDb, std::mt19937 &rng)
{
    Signal s;
    std::uniform_int_distribution<int> note(48, 84); // C4 to C7, MIDI numbers
    std::uniform_int_distribution<int> lengthMs(150, 600);
    // Each shape is three semitone offsets from the root; MIDI note 69 is 440 Hz, so root 60 gives
    // about 261.6 Hz.
    const int shapes[][3] = {{0, 4, 7}, {0, 3, 7}, {0, 5, 9}, {0, 4, 10}, {0, 7, 12}};
    std::uniform_int_distribution<int> shape(0, 4);
    while (s.size() < samples(seconds)) {
        const int root = note(rng);
        const int *intervals = shapes[shape(rng)];
        const std::size_t n = samples(lengthMs(rng) / 1000.0);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double envelope = std::min(1.0, t / 0.01) * std::exp(-t / 0.4);
            double v = 0;
            for (int k = 0; k < 3; ++k) {
                const double f = 440.0 * std::pow(2.0, (root + intervals[k] - 69) / 12.0);
                for (int h = 1; h <= 3; ++h) {
                    if (f * h < kRate / 2)
                        v += std::sin(kTwoPi * f * h * t) / h;
                }
            }
            s.push_back(static_cast<float>(envelope * v));
        }
    }
    // Band-limited first, then scaled, so the peak is measured on what is kept.
    telephoneBand(s);
    scaleToPeak(s, peakDb);
    return s;
}

// Speaks random sentences until the output reaches seconds. Each sentence picks Portuguese or
// English, a speed of 110–219 and a pitch of 10–89. Every sentence overwrites the same WAV file in
// workDir. Any espeak-ng run that fails to finish within 30 s, or exits non-zero, ends the whole
// call with nullopt.
std::optional<Signal> speechWithMusic(double seconds, std::mt19937 &rng, const QString &workDir, QString *error)
{
    static const char *const portuguese[] = {
        "Bom dia, aqui fala a central de atendimento, em que posso ajudar?",
        "O pedido número trinta e dois foi enviado ontem à tarde e deve chegar amanhã cedo.",
        "Por favor confirme o endereço de entrega, o bairro e o telefone para contato.",
        "Nove, cinco, oito, sete, dois, zero, um, quatro, seis, três.",
        "A reunião de quinta-feira foi adiada para a semana que vem, às nove e meia.",
        "Você pode repetir o número do protocolo? Anotei quatro, quatro, oito, cinco.",
        "Minha senhora, o técnico chega entre as duas e as seis horas da tarde.",
        "Obrigado pela paciência, vou transferir a sua ligação agora mesmo.",
    };
    static const char *const english[] = {
        "Good morning, this is the front desk, how can I help you today?",
        "Your order number thirty two left yesterday afternoon and should arrive early tomorrow.",
        "Please confirm the delivery address, the zip code and your phone number.",
        "Nine, five, eight, seven, two, zero, one, four, six, three.",
        "The Thursday meeting moved to next week at half past nine in the morning.",
        "Could you repeat the ticket number? I have four, four, eight, five so far.",
        "The technician will arrive between two and six in the afternoon, madam.",
        "Thank you for waiting, I am transferring your call right now.",
    };
    Signal out;
    const QString wav = QDir(workDir).filePath(QStringLiteral("talkoff-speech.wav"));
    // Each sentence gets a peak level drawn between -30 and -10 dBFS.
    std::uniform_real_distribution<double> level(-30, -10);
    for (int guard = 0; out.size() < samples(seconds) && guard < 100'000; ++guard) {
        const bool pt = rng() % 2;
        const char *text = pt ? portuguese[rng() % 8] : english[rng() % 8];
        QProcess espeak;
        espeak.start(QStringLiteral("espeak-ng"),
                     {QStringLiteral("-v"), pt ? QStringLiteral("pt-br") : QStringLiteral("en-us"), QStringLiteral("-s"),
                      QString::number(110 + rng() % 110), QStringLiteral("-p"), QString::number(10 + rng() % 80),
                      QStringLiteral("-w"), wav, QString::fromUtf8(text)});
        if (!espeak.waitForFinished(30'000) || espeak.exitCode() != 0) {
            if (error)
                *error = QStringLiteral("espeak-ng: %1").arg(espeak.errorString());
            return std::nullopt;
        }
        const double peak = level(rng);
        auto sentence = voice(wav, peak, error);
        if (!sentence)
            return std::nullopt;
        // Music under two sentences in three, 6 to 20 dB below the voice.
        if (rng() % 3 != 0)
            mixAt(*sentence, chords(sentence->size() / double(kRate), peak - 6 - rng() % 15, rng), 0);
        // The sentence is appended at the current end, then a pause of 0.1 to 0.699 s follows.
        mixAt(out, *sentence, out.size() / double(kRate));
        mixAt(out, silence(0.1 + (rng() % 600) / 1000.0), out.size() / double(kRate));
    }
    // Cuts or pads the result to exactly seconds.
    out.resize(samples(seconds), 0.0f);
    return out;
}

// Reads at most maxSeconds of the file, averages its channels to mono, resamples to kRate when the
// rate differs, then band-limits and scales to peakDb. The sample rate must lie within
// AudioFileReader's bounds. An empty file gives an empty signal.
std::optional<Signal> voice(const QString &path, double peakDb, QString *error, double maxSeconds)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(sf_strerror(nullptr)));
        return std::nullopt;
    }
    using controls::AudioFileReader;
    if (info.samplerate < AudioFileReader::kMinRate || info.samplerate > AudioFileReader::kMaxRate) {
        sf_close(file);
        if (error)
            *error = QStringLiteral("%1: a sample rate of %2 Hz; %3 to %4 Hz expected")
                         .arg(path)
                         .arg(info.samplerate)
                         .arg(AudioFileReader::kMinRate)
                         .arg(AudioFileReader::kMaxRate);
        return std::nullopt;
    }
    // Read in blocks, mixed down to mono as they come, and no more than
    // the event uses.
    const auto wanted = static_cast<sf_count_t>(std::min(std::max(0.0, maxSeconds) * info.samplerate, 1e15));
    Signal mono;
    std::vector<float> block(static_cast<std::size_t>(4096 * info.channels));
    while (static_cast<sf_count_t>(mono.size()) < wanted) {
        const sf_count_t got = sf_readf_float(file, block.data(),
                                              std::min<sf_count_t>(4096, wanted - static_cast<sf_count_t>(mono.size())));
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got; ++i) {
            float sum = 0;
            for (int c = 0; c < info.channels; ++c)
                sum += block[static_cast<std::size_t>(i * info.channels + c)];
            mono.push_back(sum / static_cast<float>(info.channels));
        }
    }
    sf_close(file);
    if (info.samplerate != kRate && !mono.empty()) {
        // Sized from the ratio plus 16 samples of slack, then cut to the frames actually produced.
        Signal out(static_cast<std::size_t>(std::ceil(mono.size() * double(kRate) / info.samplerate)) + 16);
        SRC_DATA data{};
        data.data_in = mono.data();
        data.input_frames = static_cast<long>(mono.size());
        data.data_out = out.data();
        data.output_frames = static_cast<long>(out.size());
        data.src_ratio = double(kRate) / info.samplerate;
        if (src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1) != 0) {
            if (error)
                *error = path + QStringLiteral(": cannot resample");
            return std::nullopt;
        }
        out.resize(static_cast<std::size_t>(data.output_frames_gen));
        mono = std::move(out);
    }
    telephoneBand(mono);
    scaleToPeak(mono, peakDb);
    return mono;
}

// An empty or all-zero signal is left unchanged. Otherwise the largest magnitude is scaled to
// peakDb: a peak of 0.25 at -6 dB gets a gain of about 2, giving 0.5.
void scaleToPeak(Signal &signal, double peakDb)
{
    float peak = 0;
    for (float x : signal)
        peak = std::max(peak, std::abs(x));
    if (peak <= 0)
        return;
    const float gain = static_cast<float>(dbToAmplitude(peakDb)) / peak;
    for (float &x : signal)
        x *= gain;
}

// Mean square over [from, to), with to clamped to the signal's size; an empty range gives 0.
double power(const Signal &signal, std::size_t from, std::size_t to)
{
    to = std::min(to, signal.size());
    if (from >= to)
        return 0;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(signal[i]) * signal[i];
    return sum / static_cast<double>(to - from);
}

void addNoise(Signal &signal, double signalPower, double snrDb, std::mt19937 &rng, std::size_t from, std::size_t to)
{
    // The standard deviation is sqrt(P / 10^(snr/10)). With a power of 0.01 and an SNR of 20 dB,
    // that gives 0.01.
    std::normal_distribution<float> noise(0.0f, static_cast<float>(std::sqrt(signalPower / std::pow(10.0, snrDb / 10))));
    to = std::min(to, signal.size());
    for (std::size_t i = from; i < to; ++i)
        signal[i] += noise(rng);
}

void addNoiseAtLevel(Signal &signal, double peakDb, std::mt19937 &rng)
{
    // The standard deviation is a quarter of the amplitude, so at -40 dBFS it is 0.0025, and
    // peakDb sits at four standard deviations.
    std::normal_distribution<float> noise(0.0f, static_cast<float>(dbToAmplitude(peakDb) / 4));
    for (float &x : signal)
        x += noise(rng);
}

// Adds into what is already there rather than replacing it, and grows the target with zeros when
// the mix runs past its end.
void mixAt(Signal &into, const Signal &what, double atSeconds)
{
    const std::size_t at = samples(atSeconds);
    if (into.size() < at + what.size())
        into.resize(at + what.size(), 0.0f);
    for (std::size_t i = 0; i < what.size(); ++i)
        into[at + i] += what[i];
}

std::vector<int16_t> stereo16k(const Signal &line1, const Signal &line2)
{
    std::vector<int16_t> frames;
    frames.reserve(4 * std::max(line1.size(), line2.size()));
    // The callback returns true to keep receiving blocks; every block is appended in order.
    stereo16kBlocks(line1, line2, [&](std::span<const int16_t> block) {
        frames.insert(frames.end(), block.begin(), block.end());
        return true;
    });
    return frames;
}

bool writeWav(const QString &path, const std::vector<int16_t> &frames, int channels, int rate, QString *error)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(sf_strerror(nullptr)));
        return false;
    }
    // The frames are interleaved; the count is whole frames, so a trailing partial frame is not
    // written.
    const sf_count_t count = static_cast<sf_count_t>(frames.size() / static_cast<std::size_t>(channels));
    const bool ok = sf_writef_short(file, frames.data(), count) == count;
    sf_close(file);
    if (!ok && error)
        *error = path + QStringLiteral(": write failed");
    return ok;
}

bool writeStereoWav(const QString &path, const Signal &line1, const Signal &line2, QString *error)
{
    SF_INFO info{};
    // Writes at twice kRate, streaming block by block instead of building the whole file in
    // memory.
    info.samplerate = 2 * kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(sf_strerror(nullptr)));
        return false;
    }
    const bool ok = stereo16kBlocks(line1, line2, [&](std::span<const int16_t> block) {
        const auto count = static_cast<sf_count_t>(block.size() / 2);
        // Returning false on a short write stops the block loop, and the file is still closed
        // below.
        return sf_writef_short(file, block.data(), count) == count;
    });
    sf_close(file);
    if (!ok && error)
        *error = path + QStringLiteral(": write failed");
    return ok;
}

namespace {

// What each key of an event may hold: a number within a range, or a text
// (with its longest length, and the characters allowed when not any).
struct KeyRule {
    const char *key;
    // Inclusive bounds for a numeric key; for text keys both stay zero and are not used.
    double low = 0;
    double high = 0;
    int maxText = 0;            // > 0: a text of at most this length
    const char *allowed = nullptr; // the characters a text may hold
};

constexpr double kMaxSeconds = 86'400; // one day of audio
const KeyRule kLevel{"level", -120, 0};
const KeyRule kSnr{"snr", -20, 120};
const KeyRule kFreq{"freq", 1, 3999};
const KeyRule kDur{"dur", 0, kMaxSeconds};

// The map's keys are exactly the kinds parseScenario accepts, and renderScenario handles each one.
// standard and format allow any characters, but checkKey then requires their exact words. An
// absence value is a single P or O.
const QMap<QString, QList<KeyRule>> &eventRules()
{
    static const QMap<QString, QList<KeyRule>> rules = {
        {"dialtone", {kFreq, kDur, kLevel, kSnr}},
        {"ringback", {kFreq, kDur, kLevel, kSnr}},
        {"busy", {kFreq, kDur, kLevel, kSnr}},
        {"ring", {{"count", 1, 1000}, {"on", 0.01, 60}, {"off", 0, 600}, kFreq, kLevel, kSnr}},
        {"dtmf", {{"digits", 0, 0, 1000, "0123456789*#ABCD"}, {"on", 1, 10'000}, {"off", 0, 10'000}, kLevel,
                  {"twist", -20, 20}, kSnr}},
        {"dtmfcid", {{"number", 0, 0, 64, "0123456789*#"}, {"on", 1, 10'000}, {"off", 0, 10'000}, kLevel,
                     {"twist", -20, 20}, kSnr}},
        {"fsk", {{"standard", 0, 0, 7, nullptr}, {"format", 0, 0, 4, nullptr}, {"number", 0, 0, 64, nullptr},
                 {"name", 0, 0, 64, nullptr}, {"date", 0, 0, 8, "0123456789"}, {"absent", 0, 0, 1, "PO"},
                 {"absentname", 0, 0, 1, "PO"}, kLevel, {"stop", 0, 20}, {"rate", -10, 10}, {"uneven", 0, 1},
                 {"tilt", -20, 20}, {"seizure", 0, 2000}, {"marks", 0, 2000}, {"alert", 0, 1}, kSnr}},
        {"voice", {{"file", 0, 0, 4096, nullptr}, kLevel, kDur, kSnr}},
        {"click", {kLevel, kSnr}},
        {"silence", {kDur, kSnr}},
    };
    return rules;
}

// A finite number within [low, high].
bool inRange(const QString &text, double low, double high, double *value = nullptr)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < low || v > high)
        return false;
    if (value)
        *value = v;
    return true;
}

// Why an event's key cannot be used, or nothing.
std::optional<QString> checkKey(const QString &kind, const QString &key, const QString &value)
{
    // Indexing the const map with an unknown kind yields an empty list, so every key would be
    // refused. parseScenario checks the kind before calling this.
    const auto &rules = eventRules()[kind];
    const auto rule = std::find_if(rules.begin(), rules.end(), [&](const KeyRule &r) { return key == QLatin1String(r.key); });
    if (rule == rules.end())
        return QStringLiteral("%1 has no key \"%2\"").arg(kind, key);
    // Text keys are checked for length, then for allowed characters, then standard and format for
    // their exact words. An empty value passes every text check except those two.
    if (rule->maxText > 0) {
        if (value.size() > rule->maxText)
            return QStringLiteral("%1 takes at most %2 characters").arg(key).arg(rule->maxText);
        if (rule->allowed && !std::all_of(value.begin(), value.end(), [&](QChar c) {
                // The explicit NUL check is needed because strchr would match the string's
                // terminator. Requiring ASCII keeps characters from outside the list out.
                return std::strchr(rule->allowed, c.toLatin1()) != nullptr && c.unicode() < 128 && c != QChar();
            }))
            return QStringLiteral("%1 takes only the characters %2").arg(key, QLatin1String(rule->allowed));
        if (key == u"standard" && value != u"bell202" && value != u"v23")
            return QStringLiteral("standard is bell202 or v23");
        if (key == u"format" && value != u"mdmf" && value != u"sdmf")
            return QStringLiteral("format is mdmf or sdmf");
        return std::nullopt;
    }
    // A numeric key must parse and be in range: level=5 gets "level is a number from -120 to 0,
    // not "5"".
    if (!inRange(value, rule->low, rule->high))
        return QStringLiteral("%1 is a number from %2 to %3, not \"%4\"").arg(key).arg(rule->low).arg(rule->high).arg(value);
    return std::nullopt;
}

} // namespace

// Works one line at a time. duration, seed and noise are settings; every other line is LINE TIME
// KIND key=value.... A repeated setting or key keeps its last value. Errors name the 1-based line.
std::optional<Scenario> parseScenario(const QString &text, QString *error)
{
    Scenario scenario;
    const QStringList lines = text.split(u'\n');
    auto fail = [&](int n, const QString &why) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(n).arg(why);
        return std::nullopt;
    };
    for (int n = 1; n <= lines.size(); ++n) {
        QString line = lines[n - 1];
        // A # starts a comment unless a quote comes before it on the line. So a '#' DTMF digit is
        // kept only when quoted, as in digits="12#"; digits=12# loses the '#'.
        if (const qsizetype hash = line.indexOf(u'#'); hash >= 0 && !line.left(hash).contains(u'"'))
            line.truncate(hash);
        // Splits on whitespace while honouring quotes, so a quoted file name may contain spaces.
        const QStringList words = QProcess::splitCommand(line.trimmed());
        if (words.isEmpty())
            continue;
        bool ok = true;
        if (words[0] == u"duration" && words.size() == 2) {
            if (!inRange(words[1], 0, std::numeric_limits<double>::max(), &scenario.duration))
                return fail(n, QStringLiteral("the duration is a number of seconds, 0 or more"));
        } else if (words[0] == u"seed" && words.size() == 2) {
            scenario.seed = words[1].toUInt(&ok);
        } else if (words[0] == u"noise" && words.size() == 3) {
            const int which = words[1].toInt(&ok);
            if (!ok || (which != 1 && which != 2))
                return fail(n, QStringLiteral("noise takes line 1 or 2"));
            if (!inRange(words[2], -200, 0, &scenario.noiseDb[which - 1]))
                return fail(n, QStringLiteral("the noise level is a number of dBFS from -200 to 0"));
        } else {
            if (words.size() < 3)
                return fail(n, QStringLiteral("expected LINE TIME KIND key=value..."));
            Event e;
            e.lineNumber = n;
            e.line = words[0].toInt(&ok);
            if (!ok || (e.line != 1 && e.line != 2))
                return fail(n, QStringLiteral("the line is 1 or 2"));
            if (!inRange(words[1], 0, std::numeric_limits<double>::max(), &e.time))
                return fail(n, QStringLiteral("the time is a number of seconds, 0 or more"));
            e.kind = words[2];
            if (!eventRules().contains(e.kind))
                return fail(n, QStringLiteral("unknown kind \"%1\"").arg(e.kind));
            for (const QString &word : words.mid(3)) {
                const qsizetype eq = word.indexOf(u'=');
                // Refuses a word with no '=' and also one with an empty key, such as "=5".
                if (eq <= 0)
                    return fail(n, QStringLiteral("expected key=value, got \"%1\"").arg(word));
                if (const auto why = checkKey(e.kind, word.left(eq), word.mid(eq + 1)))
                    return fail(n, *why);
                e.params.insert(word.left(eq), word.mid(eq + 1));
            }
            scenario.events.append(e);
        }
        // Only the seed can get here with ok false; every other number failure has already
        // returned.
        if (!ok)
            return fail(n, QStringLiteral("not a number"));
    }
    return scenario;
}

// Estimates the scenario's end as the later of duration and each event's time plus an estimated
// length, using the same defaults as renderScenario. fsk and click count 3 s, and a voice without
// dur counts 0.
double scenarioSeconds(const Scenario &scenario)
{
    double end = scenario.duration;
    for (const Event &e : scenario.events) {
        const auto num = [&](const char *key, double fallback) {
            bool ok = false;
            const double v = e.params.value(QString::fromLatin1(key)).toDouble(&ok);
            return ok ? v : fallback;
        };
        // Two extra key slots are added: for dtmfcid they are the A and C around the number. The
        // default dtmf digits=123 gives (3 + 2) × 200 / 1000 = 1 s, and a default ring gives 1 ×
        // (1 + 4) = 5 s.
        double length = 3; // a caller ID, a click: a few seconds at most
        if (e.kind == u"dialtone" || e.kind == u"busy")
            length = num("dur", 3);
        else if (e.kind == u"ringback")
            length = num("dur", 10);
        else if (e.kind == u"silence" || e.kind == u"voice")
            length = num("dur", 0);
        else if (e.kind == u"ring")
            length = num("count", 1) * (num("on", 1) + num("off", 4));
        else if (e.kind == u"dtmf" || e.kind == u"dtmfcid")
            length = (e.params.value(QStringLiteral("digits")).size() + e.params.value(QStringLiteral("number")).size() + 2)
                     * (num("on", 100) + num("off", 100)) / 1000;
        end = std::max(end, e.time + length);
    }
    return end;
}

std::optional<std::pair<Signal, Signal>> renderScenario(const Scenario &scenario, const QString &baseDir,
                                                        QString *error)
{
    // A single generator serves every event's snr noise and then both lines' noise, in order.
    // Reordering events or adding an snr therefore changes all the noise after it.
    std::mt19937 rng(scenario.seed);
    Signal lines[2];
    // Events are rendered in file order and added onto their line, so overlapping events on one
    // line sum.
    for (const Event &e : scenario.events) {
        auto num = [&](const char *key, double fallback) {
            bool ok = false;
            const double v = e.params.value(QString::fromLatin1(key)).toDouble(&ok);
            return ok ? v : fallback;
        };
        auto text = [&](const char *key, const QString &fallback = {}) {
            return e.params.value(QString::fromLatin1(key), fallback);
        };
        Signal s;
        if (e.kind == u"dialtone") {
            s = tone(num("freq", 425), num("dur", 3), num("level", -12));
        } else if (e.kind == u"ringback") {
            s = cadence(num("freq", 425), 1000, 4000, num("dur", 10), num("level", -15));
        } else if (e.kind == u"busy") {
            s = cadence(num("freq", 425), 250, 250, num("dur", 3), num("level", -15));
        } else if (e.kind == u"ring") {
            // Bursts start every on + off seconds; a fractional count is truncated.
            const int count = static_cast<int>(num("count", 1));
            const double on = num("on", 1.0), off = num("off", 4.0);
            for (int i = 0; i < count; ++i)
                mixAt(s, ring(on, num("freq", 25), num("level", -3)), i * (on + off));
        } else if (e.kind == u"dtmf" || e.kind == u"dtmfcid") {
            const bool cid = e.kind == u"dtmfcid";
            // The caller-ID form wraps the number in A and C, so number=123 sends "A123C", with 70
            // ms on and off by default.
            const QString digits = cid ? u'A' + text("number") + u'C' : text("digits");
            s = dtmf(digits, static_cast<int>(num("on", cid ? 70 : 100)), static_cast<int>(num("off", cid ? 70 : 100)),
                     num("level", -10), num("twist", 0));
        } else if (e.kind == u"fsk") {
            // Any value other than v23 selects Bell 202; parsing has already limited the words.
            const auto standard = text("standard", "bell202") == u"v23" ? FskStandard::V23 : FskStandard::Bell202;
            const auto format = text("format", "mdmf") == u"sdmf" ? FskFormat::Sdmf : FskFormat::Mdmf;
            FskShape shape;
            shape.stopBits = num("stop", 1.0);
            // rate is given in percent and converted to a fraction.
            shape.rateOffset = num("rate", 0) / 100;
            shape.spaceShortBits = num("uneven", 0);
            shape.tiltDb = num("tilt", 0);
            shape.seizureBits = static_cast<int>(num("seizure", 300));
            shape.markBits = static_cast<int>(num("marks", 180));
            shape.alert = num("alert", 0) != 0;
            s = fskCallerId(standard, format,
                            {text("number"), text("name"), text("date", "12121550"), text("absent"), text("absentname")},
                            num("level", -12), shape);
        } else if (e.kind == u"voice") {
            // A relative file path is resolved against baseDir, and at most dur seconds are read,
            // a full day when dur is not given.
            auto v = voice(QDir(baseDir).absoluteFilePath(text("file")), num("level", -15), error,
                           num("dur", kMaxSeconds));
            if (!v)
                return std::nullopt;
            s = std::move(*v);
            // With dur given, the result is cut to at most dur seconds at kRate.
            if (e.params.contains(QStringLiteral("dur")))
                s.resize(std::min(s.size(), samples(num("dur", 0))));
        } else if (e.kind == u"click") {
            s = hookClick(num("level", -12));
        } else if (e.kind == u"silence") {
            s = silence(num("dur", 0));
        } else {
            // A parsed scenario never reaches this branch, but a Scenario built directly in code
            // can.
            if (error)
                *error = QStringLiteral("line %1: unknown kind \"%2\"").arg(e.lineNumber).arg(e.kind);
            return std::nullopt;
        }
        // The SNR is relative to the event's own mean power; without snr the event gets no noise
        // of its own.
        if (e.params.contains(QStringLiteral("snr")))
            addNoise(s, power(s), num("snr", 99), rng);
        mixAt(lines[e.line - 1], s, e.time);
    }
    // Both lines are padded to one common length, at least duration, before their noise floors are
    // added, so the noise covers the whole length.
    const std::size_t total = std::max({samples(scenario.duration), lines[0].size(), lines[1].size()});
    for (int i = 0; i < 2; ++i) {
        lines[i].resize(total, 0.0f);
        addNoiseAtLevel(lines[i], scenario.noiseDb[i], rng);
    }
    return std::pair{std::move(lines[0]), std::move(lines[1])};
}

} // namespace tivor::linesim
