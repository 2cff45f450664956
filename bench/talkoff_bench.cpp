// Talk-off: DTMF keys and caller IDs reported on speech with music that
// carries none (espeak-ng voices in Portuguese and English at random speed,
// pitch and level, music under most of it), per hour, at each buffer
// choice, and what each test of the DTMF detector buys (the false keys
// with that test alone left out). The length in minutes is the first
// argument (60 by default).
#include "trials.h"

#include "controls/dtmfdetector.h"

#include <QTemporaryDir>

#include <cstdio>

using namespace tivor::linesim;

int main(int argc, char **argv)
{
    const double minutes = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 60;
    QTemporaryDir dir;
    std::mt19937 rng(17);
    QString error;
    const auto audio = speechWithMusic(minutes * 60, rng, dir.path(), &error);
    if (!audio) {
        std::printf("talk-off: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("talk-off on %.0f minutes of speech with music (per hour)\n", minutes);
    std::printf("%-10s %12s %14s  %s\n", "buffer", "false keys", "false IDs", "keys");
    for (int choice = 0; choice < 3; ++choice) {
        const Decoded d = decode(*audio, choice);
        std::printf("%-10d %12.1f %14.1f  %s\n", choice, d.keys.size() * 60 / minutes, d.callerIds.size() * 60 / minutes,
                    d.keys.substr(0, 40).c_str());
    }
    // What each test of the DTMF detector buys: the keys let through on
    // the same audio when it alone is left out, and when it alone is kept.
    std::vector<int16_t> pcm(audio->size());
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::clamp(std::lround((*audio)[i] * 32767.0f), -32768L, 32767L));
    using Checks = tivor::controls::DtmfDetector::Checks;
    const struct {
        const char *name;
        bool Checks::*off;
    } rows[] = {{"all tests / none", nullptr},
                {"group dominance", &Checks::dominance},
                {"twist", &Checks::twist},
                {"share of power", &Checks::share},
                {"frequency within 2.5 %", &Checks::frequency},
                {"duration (3 frames)", &Checks::duration},
                {"level floor", &Checks::level}};
    auto falseKeys = [&](const Checks &checks) {
        tivor::controls::DtmfDetector detector(checks);
        std::size_t keys = 0;
        for (std::size_t at = 0; at < pcm.size(); at += 512)
            keys += detector.process(std::span(pcm).subspan(at, std::min<std::size_t>(512, pcm.size() - at))).size();
        return keys * 60 / minutes;
    };
    const Checks none{false, false, false, false, false, false};
    std::printf("%-30s %14s %14s\n", "DTMF detector, per hour", "without it", "with it alone");
    for (const auto &row : rows) {
        Checks without, alone = none;
        if (row.off) {
            without.*row.off = false;
            alone.*row.off = true;
        }
        std::printf("%-30s %14.1f %14.1f\n", row.name, falseKeys(without), row.off ? falseKeys(alone) : falseKeys(none));
    }
    return 0;
}
