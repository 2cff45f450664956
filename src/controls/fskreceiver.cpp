#include "fskreceiver.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tivor::controls {
namespace {

// Weights of the edge samples: 5 + 2 x 0.833 = 6.67 samples, one bit.
constexpr float kEdge = 0.8333f;
// Mark bits allowed between the bytes of one message.
constexpr int kMaxGap = 20;
// Falling edges count as two bits apart within 20 % of nominal: an edge
// read at 8 kHz jitters by up to half a sample (7 % of a bit), and the
// window must hold all of that jitter or the average is pulled to one side.
constexpr double kRateTolerance = 0.20;
// How far an edge inside a character may lie from a bit boundary and still
// pull the character's timing, and how much of the way it pulls.
constexpr double kResyncWindow = 0.35;
constexpr double kResyncGain = 0.5;
// A falling edge reads at most a quarter bit late or early.
constexpr double kMaxSkew = 0.25;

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
        // Edges are found on the soft bits smoothed over three samples
        // (one sample late), which steadies them in noise.
        const float smooth = 0.25f * (soft + lastSoft2_) + 0.5f * lastSoft_;
        if (smooth * lastSmooth_ < 0) {
            // A transition, t of the way from the last sample to this one.
            const double t = lastSmooth_ / (lastSmooth_ - smooth);
            onEdge(now_ - 2 + t, smooth < 0);
        }
        lastSmooth_ = smooth;
        lastSoft2_ = lastSoft_;
        if (inCharacter_) {
            // The correlator reads a bit best when its window just covers
            // it: half a window after the edge's crossing, plus whole bits.
            const double due = start_ - kNominalBit / 2 + (bitIndex_ + 1) * bit_;
            if (now_ >= due) {
                const double back = now_ - due; // 0 to 1 sample ago
                const double value = soft - back * (soft - lastSoft_);
                readBit(value > 0 ? 1 : 0);
            }
        } else if (inMessage_ && now_ - idleFrom_ > kMaxGap * bit_) {
            resetMessage();
        }
        lastSoft_ = soft;
        now_ += 1;
    }
    return std::move(done_);
}

void FskReceiver::onEdge(double at, bool falling) noexcept
{
    if (falling) {
        // Falling edges two bits apart (the seizure's alternation) measure
        // the bit; the mark and space runs between them measure how much
        // later a falling edge reads than a rising one.
        // Inside a message the data's own pairs are left out: a stop bit
        // plus a fraction of idle would read as a long bit.
        const double pair = (at - lastFall_) / 2;
        if (!inMessage_ && pair > kNominalBit * (1 - kRateTolerance) && pair < kNominalBit * (1 + kRateTolerance)
            && lastRise_ > lastFall_) {
            bit_ += (pair - bit_) / 16;
            const double skew = ((at - lastRise_) - (lastRise_ - lastFall_)) / 4;
            skew_ += (std::clamp(skew, -kMaxSkew * kNominalBit, kMaxSkew * kNominalBit) - skew_) / 16;
        }
        lastFall_ = at;
        if (!inCharacter_) {
            inCharacter_ = true;
            start_ = at - skew_;
            bitIndex_ = 0;
            shift_ = 0;
            return;
        }
    } else {
        lastRise_ = at;
    }
    if (inCharacter_ && bitIndex_ > 0) {
        // An edge between two bits of this character: in noise the start
        // edge alone places the bits poorly, so each later edge moves the
        // character's timing a part of the way towards it.
        const double edge = falling ? at - skew_ : at + skew_;
        const double bits = (edge - start_) / bit_;
        const double nearest = std::round(bits);
        const double off = bits - nearest;
        if (nearest >= 1 && nearest <= 9 && std::abs(off) < kResyncWindow)
            start_ += kResyncGain * off * bit_;
    }
}

void FskReceiver::readBit(int bit) noexcept
{
    if (bitIndex_ == 0) {
        if (bit) // not confirmed as space half a bit on: noise on the marks
            inCharacter_ = false;
        else
            bitIndex_ = 1;
        return;
    }
    if (bitIndex_ <= 8) {
        shift_ |= static_cast<uint8_t>(bit << (bitIndex_ - 1));
        ++bitIndex_;
        return;
    }
    // The stop bit.
    inCharacter_ = false;
    const double idleBits = std::max(0.0, (start_ - idleFrom_) / bit_);
    idleFrom_ = start_ + 10 * bit_;
    if (!bit) {
        resetMessage();
        idleCarry_ = 0;
        return;
    }
    onCharacter(shift_, idleBits);
}

void FskReceiver::onCharacter(uint8_t byte, double idleBits) noexcept
{
    if (inMessage_) {
        if (idleBits <= kMaxGap) {
            onByte(byte);
            return;
        }
        resetMessage();
    }
    idleBits += idleCarry_;
    if (idleBits >= kMinMarks && knownType(byte)) {
        inMessage_ = true;
        message_ = {byte};
        idleCarry_ = 0;
    } else if (byte == 0xFF) {
        // Noise read as a start bit amid the marks: still marks.
        idleCarry_ = idleBits + 10;
    } else {
        idleCarry_ = 0;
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
