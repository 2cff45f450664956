#include "fskreceiver.h"

#include <cmath>
#include <numbers>

namespace tivor::controls {
namespace {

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
    const double mark = standard == Standard::Bell202 ? 1200 : 1300;
    const double space = standard == Standard::Bell202 ? 2200 : 2100;
    // Every tone's phase repeats after 80 samples (its frequency is a
    // multiple of 100 Hz), so one table per tone holds it exactly.
    for (auto [tone, frequency] : {std::pair{&tones_[0], mark}, std::pair{&tones_[1], space}}) {
        for (int k = 0; k < kTable; ++k) {
            const double angle = 2 * std::numbers::pi * frequency * k / 8000.0;
            tone->cos[static_cast<std::size_t>(k)] = static_cast<float>(std::cos(angle));
            tone->sin[static_cast<std::size_t>(k)] = static_cast<float>(-std::sin(angle));
        }
        tone->re.assign(kWindow - 1, 0.0f);
        tone->im.assign(kWindow - 1, 0.0f);
    }
}

void FskReceiver::correlate(Tone &tone, std::span<const int16_t> block) noexcept
{
    const std::size_t n = block.size();
    const std::size_t history = kWindow - 1;
    tone.re.resize(history + n);
    tone.im.resize(history + n);
    // Mix down, in runs that follow the table without wrapping.
    unsigned phase = position_;
    for (std::size_t i = 0; i < n;) {
        const std::size_t run = std::min<std::size_t>(n - i, kTable - phase);
        const float *c = tone.cos.data() + phase, *s = tone.sin.data() + phase;
        for (std::size_t k = 0; k < run; ++k) {
            const float x = block[i + k];
            tone.re[history + i + k] = x * c[k];
            tone.im[history + i + k] = x * s[k];
        }
        i += run;
        phase = (phase + static_cast<unsigned>(run)) % kTable;
    }
    // One bit is 6.67 samples: five whole samples and two at 0.833.
    tone.power.resize(n);
    const float *re = tone.re.data(), *im = tone.im.data();
    for (std::size_t i = 0; i < n; ++i) {
        const float sr = kEdge * (re[i] + re[i + 6]) + re[i + 1] + re[i + 2] + re[i + 3] + re[i + 4] + re[i + 5];
        const float si = kEdge * (im[i] + im[i + 6]) + im[i + 1] + im[i + 2] + im[i + 3] + im[i + 4] + im[i + 5];
        tone.power[i] = sr * sr + si * si;
    }
    // Keep the last samples for the next block's first windows.
    std::copy(tone.re.end() - static_cast<std::ptrdiff_t>(history), tone.re.end(), tone.re.begin());
    std::copy(tone.im.end() - static_cast<std::ptrdiff_t>(history), tone.im.end(), tone.im.begin());
}

std::vector<std::vector<uint8_t>> FskReceiver::process(std::span<const int16_t> block) noexcept
{
    done_.clear();
    correlate(tones_[0], block);
    correlate(tones_[1], block);
    position_ = static_cast<unsigned>((position_ + block.size()) % kTable);
    soft_.resize(block.size());
    for (std::size_t i = 0; i < block.size(); ++i) {
        const float mark = tones_[0].power[i], space = tones_[1].power[i];
        soft_[i] = (mark - space) / (mark + space + 1.0f);
    }
    for (const float soft : soft_) {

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
