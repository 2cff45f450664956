// DTMF keys 0-9, *, #, A-D on one 8 kHz channel.
//
// Frames of 102 samples (12.75 ms), one every 51, each measured at the
// eight key frequencies (Goertzel). A frame holds a key when one row and
// one column tone stand clear of the other tones of their groups, carry
// most of the frame's power, are within +-6 dB of each other, lie within
// 2.5 % of their nominal frequencies (measured by the phase advance from
// the previous frame) and are loud enough. Three frames in a row (about
// 25 ms of tone) report the key; three frames without it let the same key
// be reported again, so 40 ms keys with 40 ms gaps are read and "3333" is
// never merged.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tivor::controls {

class DtmfDetector {
public:
    static constexpr int kFrame = 102;
    static constexpr int kHop = 51;

    // The tests a frame must pass; all on in the product. The talk-off
    // benchmark turns them off one at a time to show what each one buys.
    struct Checks {
        bool dominance = true;  // each tone clear of the others of its group
        bool twist = true;      // the two tones within +-6 dB
        bool share = true;      // the pair carries most of the frame's power
        bool frequency = true;  // each tone within 2.5 % of nominal
        bool duration = true;   // three frames in a row (one frame is enough without it)
        bool level = true;      // loud enough
    };

    DtmfDetector();
    explicit DtmfDetector(Checks checks);

    // The keys completed in this block, in order.
    std::string process(std::span<const int16_t> block) noexcept;
    void reset() noexcept;

private:
    struct Frame {
        std::array<float, 8> s1{}, s2{};
        double energy = 0;
        int count = 0;
    };
    char classify(const Frame &frame) noexcept;
    void onFrame(char key) noexcept;

    Checks checks_;
    std::array<float, 8> coeff_{};
    std::array<std::complex<float>, 8> turn_{}; // e^{-j w}
    std::array<Frame, 2> frames_;               // two frames overlap by half
    std::array<std::complex<float>, 8> lastY_{};
    bool haveLast_ = false;
    char current_ = 0; // the key of the last frames
    int run_ = 0;      // frames in a row with current_
    int quiet_ = 3;    // frames in a row without the reported key
    char reported_ = 0;
    std::string keys_;
};

} // namespace tivor::controls
