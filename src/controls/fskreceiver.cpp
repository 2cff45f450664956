#include "fskreceiver.h"

#include <cmath>
#include <numbers>

namespace tivor::controls {
namespace {

struct Table {
    std::array<std::complex<float>, 80> phasor;
    Table()
    {
        for (int i = 0; i < 80; ++i)
            phasor[static_cast<std::size_t>(i)] = std::polar(1.0f, static_cast<float>(-2 * std::numbers::pi * i / 80));
    }
};

const Table &table()
{
    static const Table t;
    return t;
}

// Weights of the edge samples: 5 + 2 x 0.833 = 6.67 samples, one bit.
constexpr float kEdge = 0.8333f;
// Mark bits allowed between the bytes of one message.
constexpr int kMaxGap = 20;

bool knownType(uint8_t type)
{
    return type == 0x04 || type == 0x80 || type == 0x06 || type == 0x82;
}

} // namespace

FskReceiver::FskReceiver(Standard standard)
{
    // Tone frequency / 100 is its phase step in an 80-entry table.
    tones_[0].step = standard == Standard::Bell202 ? 12 : 13;
    tones_[1].step = standard == Standard::Bell202 ? 22 : 21;
}

float FskReceiver::correlate(Tone &tone, float x) noexcept
{
    const std::complex<float> w = table().phasor[static_cast<std::size_t>(tone.phase)];
    tone.phase += tone.step;
    if (tone.phase >= kTable)
        tone.phase -= kTable;
    const float zr = x * w.real(), zi = x * w.imag();
    // Ring slots: newest at at_, older ones before it. The inner sum moves
    // on by one: the previous newest joins it, the value six back leaves.
    const unsigned prev = (at_ - 1) & (kRing - 1);
    const unsigned leaving = (at_ - 6) & (kRing - 1);
    const unsigned edge = leaving; // z[n-6] is both the leaving value and an edge
    tone.innerRe += tone.re[prev] - tone.re[leaving];
    tone.innerIm += tone.im[prev] - tone.im[leaving];
    tone.re[at_] = zr;
    tone.im[at_] = zi;
    if (++tone.sinceExact >= 8000) {
        // Rounding errors of the running sum must not pile up over hours.
        tone.innerRe = tone.innerIm = 0;
        for (unsigned k = 1; k <= 5; ++k) {
            tone.innerRe += tone.re[(at_ - k) & (kRing - 1)];
            tone.innerIm += tone.im[(at_ - k) & (kRing - 1)];
        }
        tone.sinceExact = 0;
    }
    const float sr = tone.innerRe + kEdge * (zr + tone.re[edge]);
    const float si = tone.innerIm + kEdge * (zi + tone.im[edge]);
    return sr * sr + si * si;
}

std::vector<std::vector<uint8_t>> FskReceiver::process(std::span<const int16_t> block) noexcept
{
    done_.clear();
    for (int16_t sample : block) {
        const float x = sample;
        const float mark = correlate(tones_[0], x);
        const float space = correlate(tones_[1], x);
        at_ = (at_ + 1) & (kRing - 1);
        const float soft = (mark - space) / (mark + space + 1.0f);

        // The bit clock: phase_ runs from 0 (a bit's edge) to 1.
        const double before = phase_;
        phase_ += kBitStep;
        if (soft * lastSoft_ < 0) {
            // A transition, t of the way between the two samples.
            const double t = lastSoft_ / (lastSoft_ - soft);
            if (soft < 0 && sinceTransition_ > kIdleBits && bitIndex_ < 0) {
                // After a long idle a start bit's edge sets the clock.
                phase_ = (1.0 - t) * kBitStep;
                edges_ = 0;
            } else {
                // The sender's clock runs steadily: every edge pulls a
                // little, the first ones more, so one noisy edge cannot
                // move it far.
                double at = before + t * kBitStep; // clock phase of the edge, ideally 0 or 1
                if (at >= 0.5)
                    at -= 1.0;
                const double gain = edges_ < 8 ? 0.3 : 0.06;
                phase_ -= gain * at;
                ++edges_;
            }
            sinceTransition_ = 0;
        }
        // A bit is read when the clock passes its centre, from the soft
        // value interpolated at that instant.
        if (before < 0.5 && phase_ >= 0.5) {
            const double back = (phase_ - 0.5) / kBitStep; // samples since the centre
            const float value = static_cast<float>(soft - back * (soft - lastSoft_));
            ++sinceTransition_;
            onBit(value > 0 ? 1 : 0);
        }
        if (phase_ >= 1.0)
            phase_ -= 1.0;
        else if (phase_ < 0.0)
            phase_ += 1.0;
        lastSoft_ = soft;
    }
    return std::move(done_);
}

void FskReceiver::onBit(int bit) noexcept
{
    if (bitIndex_ < 0) {
        lastBit_ = bit;
        if (bit) {
            ++marks_;
            if (inMessage_ && marks_ > kMaxGap)
                resetMessage();
            return;
        }
        bitIndex_ = 0; // the start bit
        shift_ = 0;
        return;
    }
    if (bitIndex_ < 8) {
        shift_ |= static_cast<uint8_t>(bit << bitIndex_);
        ++bitIndex_;
        return;
    }
    // The stop bit.
    bitIndex_ = -1;
    lastBit_ = bit;
    const int marksBefore = marks_;
    marks_ = 0;
    if (!bit) {
        resetMessage();
        return;
    }
    if (inMessage_) {
        onByte(shift_);
        return;
    }
    if (marksBefore >= kMinMarks && knownType(shift_)) {
        inMessage_ = true;
        message_ = {shift_};
    } else if (shift_ == 0xFF) {
        // Noise read as a start bit amid the marks: still marks.
        marks_ = marksBefore + 10;
    }
}

void FskReceiver::onByte(uint8_t byte) noexcept
{
    message_.push_back(byte);
    if (message_.size() == 2)
        expected_ = 2 + byte + 1;
    if (expected_ > 0 && static_cast<int>(message_.size()) == expected_) {
        unsigned sum = 0;
        for (uint8_t b : message_)
            sum += b;
        if ((sum & 0xFF) == 0) {
            message_.pop_back();
            done_.push_back(message_);
        }
        resetMessage();
    }
}

void FskReceiver::resetMessage() noexcept
{
    inMessage_ = false;
    message_.clear();
    expected_ = -1;
}

} // namespace tivor::controls
