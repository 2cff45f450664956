// Decoder accuracy and speed on simulator audio, as a table:
// FSK caller ID (all fields exact) and DTMF 16-key strings against white
// noise at several SNRs (signal power over noise across 0-4 kHz at 8 kHz),
// then the speed of one line's whole stack.
#include "trials.h"

#include "controls/decoderfile.h"
#include "controls/streamanalyzer.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace tivor;
using namespace tivor::linesim;

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 100;
    std::printf("%-22s %8s %8s %8s %8s   (%d trials per cell; wrong = garbled messages reported)\n", "", "12 dB",
                "10 dB", "8 dB", "6 dB", runs);
    for (const auto &[name, standard] : {std::pair{"FSK Bell 202", FskStandard::Bell202}, {"FSK V.23", FskStandard::V23}}) {
        std::printf("%-22s", name);
        int wrong = 0;
        for (double snr : {12.0, 10.0, 8.0, 6.0}) {
            int exact = 0;
            for (int seed = 0; seed < runs; ++seed) {
                const TrialResult r = runFskTrial({standard, FskFormat::Mdmf, snr, -12}, static_cast<unsigned>(seed));
                exact += r.exact;
                wrong += r.wrong;
            }
            std::printf(" %7.0f%%", 100.0 * exact / runs);
        }
        std::printf("   wrong: %d\n", wrong);
    }
    std::printf("%-22s", "DTMF 16-key strings");
    for (double snr : {12.0, 9.0, 6.0, 3.0}) {
        int exact = 0;
        for (int seed = 0; seed < runs; ++seed)
            exact += runDtmfTrial({snr, 70, 70, -10, 0, 0}, static_cast<unsigned>(seed));
        std::printf(" %7.0f%%", 100.0 * exact / runs);
    }
    std::printf("   (at 12/9/6/3 dB)\n");

    // Speed: ten minutes of a busy line (keys, caller ID, tone, noise).
    std::mt19937 rng(5);
    Signal s;
    while (s.size() < static_cast<std::size_t>(600 * kRate)) {
        mixAt(s, tone(425, 3, -12), s.size() / double(kRate));
        mixAt(s, dtmf("1133334444", 70, 70, -10), s.size() / double(kRate));
        mixAt(s, fskCallerId(FskStandard::Bell202, FskFormat::Mdmf, {"1133334444", "MARIA", "12121550"}, -12),
              s.size() / double(kRate));
        mixAt(s, silence(5), s.size() / double(kRate));
    }
    addNoiseAtLevel(s, -50, rng);
    const std::vector<float> up = upsample(s);
    std::vector<int16_t> frames(up.size());
    for (std::size_t i = 0; i < up.size(); ++i)
        frames[i] = static_cast<int16_t>(std::clamp(std::lround(up[i] * 32767.0f), -32768L, 32767L));
    for (int choice = 0; choice < 3; ++choice) {
        controls::StreamAnalyzer analyzer(1, controls::blockFramesFor(4096 >> choice));
        controls::registerLineTones(analyzer.line(0).tones());
        QElapsedTimer t;
        t.start();
        analyzer.feed(frames.data(), static_cast<int>(frames.size()), [](int, const controls::BlockReport &, std::span<const int16_t>) {});
        const double seconds = t.nsecsElapsed() / 1e9;
        std::printf("one line's whole stack, buffer %d: %.0fx real time on one core\n", choice,
                    (s.size() / double(kRate)) / seconds);
    }
    return 0;
}
