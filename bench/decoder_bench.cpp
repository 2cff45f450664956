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
    // The trials per cell come from the first argument, or 100 by default.
    const int runs = argc > 1 ? std::atoi(argv[1]) : 100;
    std::printf("%-22s %8s %8s %8s %8s   (%d trials per cell; wrong = garbled messages reported)\n", "", "12 dB",
                "10 dB", "8 dB", "6 dB", runs);
    for (const auto &[name, standard] : {std::pair{"FSK Bell 202", FskStandard::Bell202}, {"FSK V.23", FskStandard::V23}}) {
        std::printf("%-22s", name);
        // The wrong count covers all four SNRs of a standard and is printed once at the end of its
        // row.
        int wrong = 0;
        for (double snr : {12.0, 10.0, 8.0, 6.0}) {
            int exact = 0;
            for (int seed = 0; seed < runs; ++seed) {
                // The seed is the trial index, so every cell replays the same noise draws and the
                // cells differ only in SNR.
                const TrialResult r = runFskTrial({standard, FskFormat::Mdmf, snr, -12}, static_cast<unsigned>(seed));
                exact += r.exact;
                wrong += r.wrong;
            }
            std::printf(" %7.0f%%", 100.0 * exact / runs);
        }
        std::printf("   wrong: %d\n", wrong);
    }
    // Real exchanges' framing and lines: every cell is the share of exact
    // messages at 12 dB SNR over both input rates and the three buffer
    // choices (runs / 10 trials each, at least 6).
    const int shaped = std::max(6, runs / 10);
    // One table cell. Seeds start at 1000, keeping them apart from the first table's, and the cell
    // returns the share of exact messages in percent. Each cell's garbled messages are added to
    // *wrong.
    auto shapedCell = [&](FskStandard standard, const FskShape &shape, int *wrong) {
        int exact = 0, trials = 0;
        for (int seed = 0; seed < shaped; ++seed) {
            // The seed picks the buffer choice and the input rate: seed 4 gives buffer 1 at 16000
            // Hz, and seed 5 gives buffer 2 at 8000 Hz.
            FskTrial t{standard, FskFormat::Mdmf, 12, -12, shape, seed % 3, seed % 2 ? 8000 : 16000};
            const TrialResult r = runFskTrial(t, static_cast<unsigned>(1000 + seed));
            exact += r.exact;
            *wrong += r.wrong;
            ++trials;
        }
        // trials always equals shaped, which is at least 6, so the division never sees zero.
        return 100.0 * exact / trials;
    };
    std::printf("\nFSK at 12 dB, %d trials per cell (8 and 16 kHz input, buffers 0-2)\n", shaped);
    std::printf("%-22s %9s %9s\n", "stop bits", "Bell 202", "V.23");
    int shapedWrong = 0;
    for (double stop : {1.0, 1.2, 1.5, 1.6, 1.7, 1.8, 2.0, 2.5, 3.0}) {
        FskShape shape;
        shape.stopBits = stop;
        std::printf("%-22.1f %8.0f%% %8.0f%%\n", stop, shapedCell(FskStandard::Bell202, shape, &shapedWrong),
                    shapedCell(FskStandard::V23, shape, &shapedWrong));
    }
    std::printf("%-22s %9s %9s   (stop 1.8 bits)\n", "rate offset", "Bell 202", "V.23");
    for (double rate : {-3.0, -2.0, -1.0, 0.0, 1.0, 2.0, 3.0}) {
        FskShape shape;
        shape.stopBits = 1.8;
        // The offset is given in percent and stored as a fraction: 2 becomes 0.02.
        shape.rateOffset = rate / 100;
        std::printf("%+20.0f %% %8.0f%% %8.0f%%\n", rate, shapedCell(FskStandard::Bell202, shape, &shapedWrong),
                    shapedCell(FskStandard::V23, shape, &shapedWrong));
    }
    std::printf("%-22s %9s %9s   (space tone up to 6 dB weaker; UK: reversal, alert, 96-bit seizure)\n", "uneven V.23",
                "V.23", "V.23 UK");
    for (double uneven : {0.0, 0.1, 0.2, 0.3, 0.4}) {
        FskShape shape;
        shape.spaceShortBits = uneven;
        // The tilt grows with the shortening: 0.4 of a bit gives 15 × 0.4 = 6 dB, the largest in
        // the header.
        shape.tiltDb = 15 * uneven;
        shape.stopBits = 1.5;
        // The second column is the same shape plus an alert, a 96-bit seizure and 55 mark bits.
        FskShape uk = shape;
        uk.alert = true;
        uk.seizureBits = 96;
        uk.markBits = 55;
        std::printf("space %.1f bit shorter  %8.0f%% %8.0f%%\n", uneven, shapedCell(FskStandard::V23, shape, &shapedWrong),
                    shapedCell(FskStandard::V23, uk, &shapedWrong));
    }
    std::printf("wrong messages in these rows: %d\n\n", shapedWrong);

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
    Signal s = busyLine(600, rng, false);
    addNoiseAtLevel(s, -50, rng);
    // The ten-minute line is upsampled and quantized to 16-bit frames with clamping: 1.0 becomes
    // 32767, and -1.1 clamps to -32768.
    const std::vector<float> up = upsample(s);
    std::vector<int16_t> frames(up.size());
    for (std::size_t i = 0; i < up.size(); ++i)
        frames[i] = static_cast<int16_t>(std::clamp(std::lround(up[i] * 32767.0f), -32768L, 32767L));
    for (int choice = 0; choice < 3; ++choice) {
        // The three buffer choices ask for 4096, 2048 and 1024 >> 0, 1, 2, giving blocks for 4096,
        // 2048 and 1024.
        controls::StreamAnalyzer analyzer(1, controls::blockFramesFor(4096 >> choice));
        controls::registerLineTones(analyzer.line(0).tones());
        QElapsedTimer t;
        t.start();
        // The callback does nothing, so the timing covers only the analyzer's own work.
        analyzer.feed(frames.data(), static_cast<int>(frames.size()), [](int, const controls::BlockReport &, std::span<const int16_t>) {});
        const double seconds = t.nsecsElapsed() / 1e9;
        // The speed is signal seconds over elapsed seconds: 600 s of line decoded in 2 s prints
        // 300x.
        std::printf("one line's whole stack, buffer %d: %.0fx real time on one core\n", choice,
                    (s.size() / double(kRate)) / seconds);
    }
    return 0;
}
