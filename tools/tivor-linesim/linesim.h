// The line simulator: the audio of whole calls on the two lines of a
// card, as our adapters deliver it. Signals are made at 8 kHz (spandsp's
// transmitters work at 8 kHz only) in full-scale floats, then a scenario
// is rendered to 16 kHz stereo: line 1 on channel 1 (right), line 2 on
// channel 0 (left). Levels are peak levels in dB below full scale, the
// scale of the level meter.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <random>
#include <vector>

namespace tivor::linesim {

using Signal = std::vector<float>; // 8 kHz, full scale 1.0

inline constexpr int kRate = 8000;

enum class FskStandard { Bell202, V23 };
enum class FskFormat { Mdmf, Sdmf };

struct CallerIdData {
    QString number;
    QString name;
    QString date; // MMDDhhmm
    QString absentNumber = {}; // MDMF reason for no number: "P" or "O"
    QString absentName = {};   // MDMF reason for no name
};

Signal silence(double seconds);
Signal tone(double frequency, double seconds, double peakDb);
// on/off cadence of one frequency for a total time.
Signal cadence(double frequency, double onMs, double offMs, double seconds, double peakDb);
Signal dtmf(const QString &digits, int onMs, int offMs, double peakDb, double twistDb = 0,
            double frequencyOffset = 0);
// What real exchanges and lines do to FSK that a clean transmitter does
// not: the default is spandsp's own transmitter, untouched.
struct FskShape {
    double stopBits = 1.0;      // stop bit plus idle mark after each character, fractions allowed
    double rateOffset = 0;      // 0.03: 3 % faster than 1200 baud
    double spaceShortBits = 0;  // a space bit this much shorter than a mark bit (the line's filtering)
    double tiltDb = 0;          // the space tone this much below the mark tone
    int seizureBits = 300;      // alternating bits before the marks
    int markBits = 180;
    bool alert = false;         // a line reversal and the dual-tone alert first (the UK V.23 sequence)
    bool operator==(const FskShape &) const = default;
};

// One caller-ID message; absentNumber / absentName set the absence codes
// ("P" private, "O" out of area) in MDMF instead of the number or name.
Signal fskCallerId(FskStandard standard, FskFormat format, const CallerIdData &id, double peakDb,
                   const FskShape &shape = {});
// A ring burst: a loud 20-25 Hz wave clipped by the adapter's diodes and
// AC-coupled by the card (sagging tops, a transient at each edge).
Signal ring(double seconds, double frequency = 25, double peakDb = -3);
// Lifting or replacing the handset: contact bounce through the coupling.
Signal hookClick(double peakDb = -12);
// What the voice channel of an exchange passes: 300-3400 Hz.
void telephoneBand(Signal &signal);
// Synthetic music: chords of three harmonic-rich notes of the tempered
// scale (octaves 4 to 6), 150 to 600 ms each, with attack and decay,
// through the voice channel.
Signal chords(double seconds, double peakDb, std::mt19937 &rng);
// A WAV file of speech or music (at most its first maxSeconds), resampled
// to 8 kHz, passed through the voice channel and set to a peak level; a
// sample rate outside 1-384 kHz is refused.
std::optional<Signal> voice(const QString &path, double peakDb, QString *error = nullptr,
                            double maxSeconds = 86'400);

// Talk-off audio: espeak-ng speaking Portuguese and English sentences at
// random speed and pitch, each at a random peak level from -30 to -10
// dBFS, with music under it part of the time, through the voice channel.
// Empty (with an error) when espeak-ng cannot run.
std::optional<Signal> speechWithMusic(double seconds, std::mt19937 &rng, const QString &workDir, QString *error);

void scaleToPeak(Signal &signal, double peakDb);
double power(const Signal &signal, std::size_t from = 0, std::size_t to = SIZE_MAX);
// White noise with the given signal-to-noise ratio against signalPower,
// or at a peak level (about 4 standard deviations).
void addNoise(Signal &signal, double signalPower, double snrDb, std::mt19937 &rng,
              std::size_t from = 0, std::size_t to = SIZE_MAX);
void addNoiseAtLevel(Signal &signal, double peakDb, std::mt19937 &rng);
// Mixes what into into at a time offset (seconds), growing into.
void mixAt(Signal &into, const Signal &what, double atSeconds);

// 8 kHz to 16 kHz through an interpolating low-pass.
std::vector<float> upsample(const Signal &signal);
// Two 8 kHz lines to interleaved 16-bit 16 kHz stereo (line 1 right).
std::vector<int16_t> stereo16k(const Signal &line1, const Signal &line2);
// The same, a block of frames at a time, so a long scenario needs no more
// memory than its two lines; the sink stops the run by returning false.
bool stereo16kBlocks(const Signal &line1, const Signal &line2,
                     const std::function<bool(std::span<const int16_t>)> &sink);
bool writeWav(const QString &path, const std::vector<int16_t> &frames, int channels, int rate, QString *error);
// Two lines to a 16 kHz stereo WAV, written block by block.
bool writeStereoWav(const QString &path, const Signal &line1, const Signal &line2, QString *error);

// Scenario files: one event per line, "LINE TIME KIND key=value ...";
// see the README for the kinds and their keys.
struct Event {
    int line = 1;
    double time = 0;
    QString kind;
    QMap<QString, QString> params;
    int lineNumber = 0; // in the file, for messages
};

struct Scenario {
    double duration = 0;       // 0: until the last event ends
    double noiseDb[2] = {-58, -58}; // lines 1 and 2
    unsigned seed = 1;
    QList<Event> events;
};

// Refuses, with the line and the reason, an unknown kind or key and a
// value out of its range (numbers finite, counts and lengths bounded).
std::optional<Scenario> parseScenario(const QString &text, QString *error);
// How long the rendered audio will be, in seconds.
double scenarioSeconds(const Scenario &scenario);
// The two lines' 8 kHz signals.
std::optional<std::pair<Signal, Signal>> renderScenario(const Scenario &scenario, const QString &baseDir,
                                                        QString *error);

} // namespace tivor::linesim
