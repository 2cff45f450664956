// A 1200-baud FSK receiver for caller ID, Bell 202 (mark 1200 Hz, space
// 2200 Hz) or V.23 (1300 and 2100 Hz), at 8 kHz.
//
// Each tone is measured by a correlator one bit long (the matched filter
// of non-coherent FSK); their difference is a soft bit. Characters are
// framed as an asynchronous receiver frames them: between characters the
// line may idle in mark for any time, whole bits or not, so every
// character restarts the bit clock on its own start edge (mark to space,
// confirmed as space half a bit later). The bit period is measured on the
// channel seizure's alternation, so a sender a few per cent off 1200 baud
// still lands each bit's centre; the imbalance of mark and space lengths
// that a line's filtering leaves is measured there too and the start edge
// corrected by it. A message (type, length, body, checksum) is taken only after at
// least kMinMarks mark bits and only when its checksum is right.
#pragma once

#include <array>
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
    // Inside a character or a message: every block must be heard.
    bool busy() const { return inMessage_ || inCharacter_; }

private:
    static constexpr int kTable = 80;   // phases of every tone repeat in 80 samples
    static constexpr int kWindow = 7;   // one bit is 6.67 samples
    static constexpr double kNominalBit = 8000.0 / 1200.0; // samples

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
    void onEdge(double at, bool falling) noexcept;
    void readBit(int bit) noexcept;
    void onCharacter(uint8_t byte, double idleBits) noexcept;
    void onByte(uint8_t byte) noexcept;
    void resetMessage() noexcept;

    unsigned position_ = 0; // sample index modulo kTable
    std::array<Tone, 2> tones_; // mark, space
    std::vector<float> soft_;
    float lastSoft_ = 0, lastSoft2_ = 0, lastSmooth_ = 0;
    double now_ = 0; // samples since the receiver started, of the current sample

    // Timing measured on the signal.
    double bit_ = kNominalBit;   // samples per bit
    double skew_ = 0;            // how late a falling edge reads, in samples
    double lastFall_ = -1e9, lastRise_ = -1e9;

    // The character being framed: its start edge and the next bit to read.
    bool inCharacter_ = false;
    double start_ = 0;
    int bitIndex_ = 0;  // 0 start, 1..8 data, 9 stop
    uint8_t shift_ = 0;
    double idleFrom_ = -1e9; // where the line went idle after the last character
    double idleCarry_ = 0;   // mark bits of a character that was only noise

    // Messages.
    std::vector<uint8_t> message_;
    int expected_ = -1; // bytes of the whole message with its checksum
    bool inMessage_ = false;
    std::vector<std::vector<uint8_t>> done_;
};

} // namespace tivor::controls
