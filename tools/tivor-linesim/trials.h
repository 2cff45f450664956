// Decoding trials on simulator audio: one caller-ID message or one DTMF
// string through the whole decoder path (8 kHz signal and noise, up to
// 16 kHz, decimated back, analysed in blocks), shared by the accuracy
// tests and the decoder benchmark.
#pragma once

#include "linesim.h"

#include "controls/calleriddetector.h"

#include <random>
#include <string>
#include <vector>

namespace tivor::linesim {

struct Decoded {
    std::string keys;
    std::vector<controls::CallerId> callerIds;
    std::vector<int> toneBlocks; // identifier reported per block, 0 for none
    std::vector<double> firstFrequencies; // per block
};

// Runs the decoder of one line over an 8 kHz signal, delivered to it as a
// 16 kHz card stream (inputRate 16000: through the simulator's upsampler)
// or as an 8 kHz file is (inputRate 8000: 16-bit at 8 kHz, through the
// file reader's interpolator).
Decoded decode(const Signal &signal, int bufferChoice = 1, int inputRate = 16000);

struct FskTrial {
    FskStandard standard = FskStandard::Bell202;
    FskFormat format = FskFormat::Mdmf;
    double snrDb = 20;
    double peakDb = -12;
    FskShape shape = {};
    int bufferChoice = 1;
    int inputRate = 16000;
    // Absence codes in place of the number and the name.
    bool absent = false;
};

struct TrialResult {
    bool exact = false; // the one message, every field right
    int wrong = 0;      // messages reported that were not the one sent
};

TrialResult runFskTrial(const FskTrial &trial, unsigned seed);

struct DtmfTrial {
    double snrDb = 20;
    int onMs = 70;
    int offMs = 70;
    double peakDb = -10;
    double twistDb = 0;
    double frequencyOffset = 0;
};

// A 16-key string in random order; exact when exactly it is decoded.
bool runDtmfTrial(const DtmfTrial &trial, unsigned seed);

// A busy line for the speed benchmarks: dial tone, a dialled number, an
// FSK caller ID (and music between calls when asked), then silence, over
// and over for at least the given time.
Signal busyLine(double seconds, std::mt19937 &rng, bool music);

} // namespace tivor::linesim
