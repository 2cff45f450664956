/*
 * Makes test signals for the decoders, runs them through the card's stream analyzer and scores
 * what comes back. decode turns an 8 kHz signal into 16-bit frames at twice the rate and collects
 * each block's keys, caller IDs, first tone and first frequency. The FSK and DTMF trials seed
 * their own generator, so a seed always rebuilds the same trial. Each wraps the signal in silence,
 * adds noise measured against the signal alone, and compares the decoded result with what was
 * sent. busyLine repeats a fixed run of tones, keys, a caller ID and optional music up to a
 * length.
 */
#include "trials.h"

#include "controls/decoderfile.h"
#include "controls/interpolator.h"
#include "controls/streamanalyzer.h"

#include <algorithm>

namespace tivor::linesim {

Decoded decode(const Signal &signal, int bufferChoice, int inputRate)
{
    // Rounds to the 16-bit scale and clamps: 1.0 gives 32767, and -1.1 clamps to -32768.
    auto pcm = [](float x) { return std::clamp(std::lround(x * 32767.0f), -32768L, 32767L); };
    std::vector<float> up;
    // At the analysis rate the samples are first quantised to 16-bit steps and then doubled by the
    // analyzer's own interpolator into a buffer twice as long; any other rate goes through
    // upsample's low-pass instead.
    if (inputRate == controls::kAnalysisRate) {
        std::vector<float> quantised(signal.size());
        std::transform(signal.begin(), signal.end(), quantised.begin(), [&](float x) { return pcm(x) / 32767.0f; });
        up.resize(2 * quantised.size());
        controls::Interpolator interpolator;
        interpolator.process(quantised.data(), static_cast<int>(quantised.size()), 1, up.data(), 1);
    } else {
        up = upsample(signal);
    }
    std::vector<int16_t> frames(up.size());
    std::transform(up.begin(), up.end(), frames.begin(), [&](float x) { return static_cast<int16_t>(pcm(x)); });
    // The block size halves with each step of bufferChoice: 0 asks for 4096 frames, 2 for 1024.
    controls::StreamAnalyzer analyzer(1, controls::blockFramesFor(4096 >> bufferChoice));
    controls::registerLineTones(analyzer.line(0).tones());
    Decoded out;
    analyzer.feed(frames.data(), static_cast<int>(frames.size()), [&](int, const controls::BlockReport &r, std::span<const int16_t>) {
        out.keys += r.keys;
        out.callerIds.insert(out.callerIds.end(), r.callerIds.begin(), r.callerIds.end());
        // A block with no tone records 0, so there is one entry per block.
        out.toneBlocks.push_back(r.tones.empty() ? 0 : r.tones.front());
        out.firstFrequencies.push_back(r.frequencies.first);
    });
    return out;
}

TrialResult runFskTrial(const FskTrial &trial, unsigned seed)
{
    std::mt19937 rng(seed);
    auto digits = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + static_cast<char16_t>(rng() % 10));
        return s;
    };
    CallerIdData id;
    id.number = digits(10);
    id.date = QStringLiteral("%1%2%3%4")
                  .arg(1 + rng() % 12, 2, 10, QChar(u'0'))
                  .arg(1 + rng() % 28, 2, 10, QChar(u'0'))
                  .arg(rng() % 24, 2, 10, QChar(u'0'))
                  .arg(rng() % 60, 2, 10, QChar(u'0'));
    // The absence code is P or O at random; in MDMF the name carries the same code, and an absent
    // call never gets a name.
    if (trial.absent) {
        id.absentNumber = rng() % 2 ? QStringLiteral("P") : QStringLiteral("O");
        id.number.clear();
        if (trial.format == FskFormat::Mdmf)
            id.absentName = id.absentNumber;
    } else if (trial.format == FskFormat::Mdmf) {
        const int len = 3 + static_cast<int>(rng() % 13);
        for (int i = 0; i < len; ++i)
            id.name += QChar(u'A' + static_cast<char16_t>(rng() % 26));
    }
    Signal s = silence(0.4);
    if (trial.absent && trial.format == FskFormat::Sdmf)
        id.number = id.absentNumber; // SDMF carries the code in the number's place
    const Signal fsk = fskCallerId(trial.standard, trial.format, id, trial.peakDb, trial.shape);
    const std::size_t start = s.size();
    s.insert(s.end(), fsk.begin(), fsk.end());
    const Signal tail = silence(0.4);
    s.insert(s.end(), tail.begin(), tail.end());
    // The noise is set against the power of the FSK span only, so the silence around it does not
    // lower the reference.
    addNoise(s, power(s, start, start + fsk.size()), trial.snrDb, rng);

    TrialResult result;
    const std::string number = trial.absent ? std::string() : id.number.toStdString();
    const char numberAbsent = trial.absent ? id.absentNumber.toLatin1().at(0) : 0;
    const char nameAbsent = id.absentName.isEmpty() ? 0 : id.absentName.toLatin1().at(0);
    for (const controls::CallerId &got : decode(s, trial.bufferChoice, trial.inputRate).callerIds) {
        const bool match = got.callerNumber == number && got.name == id.name.toStdString()
                           && got.dateTime == id.date.toStdString() && got.numberAbsent == numberAbsent
                           && got.nameAbsent == nameAbsent;
        // Only the first exact match counts as exact; every other decoded ID, even a second exact
        // one, counts as wrong.
        if (match && !result.exact)
            result.exact = true;
        else
            ++result.wrong;
    }
    return result;
}

bool runDtmfTrial(const DtmfTrial &trial, unsigned seed)
{
    std::mt19937 rng(seed);
    // Each of the 16 keys is sent exactly once, in an order set by the seed.
    std::string keys = "0123456789*#ABCD";
    std::shuffle(keys.begin(), keys.end(), rng);
    Signal s = silence(0.3);
    const Signal tones = dtmf(QString::fromLatin1(keys.c_str()), trial.onMs, trial.offMs, trial.peakDb, trial.twistDb,
                              trial.frequencyOffset);
    const std::size_t start = s.size();
    s.insert(s.end(), tones.begin(), tones.end());
    const Signal tail = silence(0.3);
    s.insert(s.end(), tail.begin(), tail.end());
    // The power of the keys alone, gaps left out.
    double sum = 0;
    std::size_t on = 0;
    for (std::size_t i = start; i < start + tones.size(); ++i) {
        // Only nonzero samples count as key samples, so the gaps do not lower the power.
        if (s[i] != 0) {
            sum += double(s[i]) * s[i];
            ++on;
        }
    }
    addNoise(s, on ? sum / static_cast<double>(on) : 0, trial.snrDb, rng);
    // The decoded keys must equal the sent string exactly: every key, in order, with nothing
    // extra.
    return decode(s).keys == keys;
}

Signal busyLine(double seconds, std::mt19937 &rng, bool music)
{
    Signal s;
    // Each piece is mixed at the current end, so the pieces follow one another. The loop stops
    // only after a whole pass, so the result can run past the requested length by up to one pass.
    while (s.size() < static_cast<std::size_t>(seconds * kRate)) {
        mixAt(s, tone(425, 3, -12), s.size() / double(kRate));
        mixAt(s, dtmf("1133334444", 70, 70, -10), s.size() / double(kRate));
        mixAt(s, fskCallerId(FskStandard::Bell202, FskFormat::Mdmf, {"1133334444", "MARIA", "12121550"}, -12),
              s.size() / double(kRate));
        if (music)
            mixAt(s, chords(20, -15, rng), s.size() / double(kRate));
        mixAt(s, silence(5), s.size() / double(kRate));
    }
    return s;
}

} // namespace tivor::linesim
