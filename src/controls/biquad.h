// Second-order IIR sections (RBJ cookbook designs), run in place on float
// blocks: the tone detectors' filters, cheaper than a general IIR object
// called sample by sample.
#pragma once

#include <cmath>
#include <numbers>
#include <span>
#include <vector>

namespace tivor::controls {

struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float z1 = 0, z2 = 0;

    static Biquad lowPass(double cutoff, double rate, double q = std::numbers::sqrt2 / 2)
    {
        const double w = 2 * std::numbers::pi * cutoff / rate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
        return normalised((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }
    // Constant 0 dB peak gain at the centre.
    static Biquad bandPass(double low, double high, double rate)
    {
        const double centre = std::sqrt(low * high), q = centre / (high - low);
        const double w = 2 * std::numbers::pi * centre / rate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
        return normalised(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
    }

    void run(std::span<const float> in, std::span<float> out) noexcept
    {
        // Transposed direct form II. The state lives in locals while the
        // block runs: out might alias the members, which would make the
        // compiler store and reload them every sample.
        const float cb0 = b0, cb1 = b1, cb2 = b2, ca1 = a1, ca2 = a2;
        float s1 = z1, s2 = z2;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const float x = in[i];
            const float y = cb0 * x + s1;
            s1 = cb1 * x - ca1 * y + s2;
            s2 = cb2 * x - ca2 * y;
            out[i] = y;
        }
        z1 = s1;
        z2 = s2;
    }

private:
    static Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2)
    {
        Biquad q;
        q.b0 = static_cast<float>(b0 / a0);
        q.b1 = static_cast<float>(b1 / a0);
        q.b2 = static_cast<float>(b2 / a0);
        q.a1 = static_cast<float>(a1 / a0);
        q.a2 = static_cast<float>(a2 / a0);
        return q;
    }
};

// Sections one after the other (a Butterworth of order 4 is two).
struct BiquadCascade {
    std::vector<Biquad> sections;

    void run(std::span<const float> in, std::span<float> out) noexcept
    {
        if (sections.empty()) {
            std::copy(in.begin(), in.end(), out.begin());
            return;
        }
        sections.front().run(in, out);
        for (std::size_t k = 1; k < sections.size(); ++k)
            sections[k].run(out, out);
    }
};

// Fourth-order Butterworth low-pass: two sections with Q 0.541 and 1.307.
inline BiquadCascade butterworthLowPass4(double cutoff, double rate)
{
    return {{Biquad::lowPass(cutoff, rate, 0.5411961), Biquad::lowPass(cutoff, rate, 1.3065630)}};
}

} // namespace tivor::controls
