// A 1200-baud FSK receiver for caller ID, Bell 202 (mark 1200 Hz, space
// 2200 Hz) or V.23 (1300 and 2100 Hz), at 8 kHz.
//
// Each tone is measured by a correlator one bit long (the matched filter
// of non-coherent FSK); their difference is a soft bit. A bit clock locks
// on the first start bit after a run of marks and follows every later
// transition; bits are read at their centres, bytes framed by start and
// stop bits, and a message (type, length, body, checksum) is taken only
// after at least kMinMarks mark bits and only when its checksum is right.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace tivor::controls {

class FskReceiver {
public:
    enum class Standard { Bell202, V23 };
    static constexpr int kMinMarks = 30;

    explicit FskReceiver(Standard standard);

    // Messages completed in this block: type, length and body, the
    // checksum checked and removed.
    std::vector<std::vector<uint8_t>> process(std::span<const int16_t> block) noexcept;
    // Inside a byte or a message: every block must be heard.
    bool busy() const { return inMessage_ || bitIndex_ >= 0; }

private:
    static constexpr int kTable = 80;        // phases of every tone repeat in 80 samples
    static constexpr int kWindow = 7;        // one bit is 6.67 samples
    static constexpr double kBitStep = 1200.0 / 8000.0;

    struct Tone {
        // The tone's phasor at each sample index modulo kTable.
        std::array<float, kTable> cos{}, sin{};
        // Mixed samples: the last kWindow - 1 of the previous block, then
        // this block's.
        std::vector<float> re, im;
        std::vector<float> power; // of each sample's one-bit window
    };

    // Bit-long correlation power of one tone for every sample of the block.
    void correlate(Tone &tone, std::span<const int16_t> block) noexcept;
    unsigned position_ = 0; // sample index modulo kTable
    std::vector<float> soft_;
    void onBit(int bit) noexcept;
    void onByte(uint8_t byte) noexcept;
    void resetMessage() noexcept;

    std::array<Tone, 2> tones_; // mark, space
    float lastSoft_ = 0;
    double phase_ = 0; // of the bit clock: 0 at a bit's edge, 0.5 at its centre
    int lastBit_ = 0;
    // Bits since the last transition; past kIdleBits the clock is free to
    // be set by the next start bit (the marks before a message are 180).
    static constexpr int kIdleBits = 250;
    int sinceTransition_ = kIdleBits + 1;
    int edges_ = 0;

    // Framing.
    int marks_ = 0;        // mark bits in a row
    int bitIndex_ = -1;    // -1 between bytes, 0..7 data, 8 stop
    uint8_t shift_ = 0;
    std::vector<uint8_t> message_;
    int expected_ = -1;    // bytes of the whole message with its checksum
    bool inMessage_ = false;
    std::vector<std::vector<uint8_t>> done_;
};

} // namespace tivor::controls
