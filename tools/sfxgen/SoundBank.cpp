#include "tools/sfxgen/SoundBank.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/audio/WavFile.h"

namespace rc {
namespace {

constexpr double kRate = SoundBank::kSampleRate;
constexpr double kTau = 2.0 * std::numbers::pi;

// Deterministic white noise in [-1, 1].
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1u) {}
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_ / 2147483647.5 - 1.0;
    }

private:
    uint32_t state_;
};

size_t Samples(double seconds) {
    return static_cast<size_t>(std::lround(seconds * kRate));
}

// Exponential decay with time constant `tau`, after a linear attack of `attack` seconds.
double Env(double t, double attack, double tau) {
    if (t < 0.0) return 0.0;
    const double a = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
    return a * std::exp(-t / tau);
}

// A sine oscillator that turns its phase by a fixed step each sample: plain arithmetic, so it is
// fast and gives the same numbers everywhere.
class Osc {
public:
    explicit Osc(double freq)
        : stepC_(std::cos(kTau * freq / kRate)), stepS_(std::sin(kTau * freq / kRate)) {}
    /// sin of the current phase, then one step on.
    double Next() {
        const double out = s_;
        const double c = c_ * stepC_ - s_ * stepS_;
        s_ = s_ * stepC_ + c_ * stepS_;
        c_ = c;
        return out;
    }
    /// sin and cos of the current phase (before Next).
    double Sin() const { return s_; }
    double Cos() const { return c_; }

private:
    double stepC_, stepS_;
    double c_ = 1.0, s_ = 0.0;
};

// Add a plucked tone with a few harmonics, starting at `start` seconds.
void AddTone(std::vector<double>& buf, double start, double freq, double amp, double attack, double tau,
             double harm2 = 0.0, double harm3 = 0.0) {
    const size_t first = Samples(start);
    const size_t len = Samples(attack + tau * 7.0);
    const size_t attackLen = Samples(attack);
    const double decay = std::exp(-1.0 / (tau * kRate));
    double env = amp;
    Osc osc(freq);
    for (size_t i = 0; i < len && first + i < buf.size(); ++i) {
        const double sn = osc.Sin(), cs = osc.Cos();
        // Second and third harmonics from the angle formulas.
        const double s = sn + harm2 * 2.0 * sn * cs + harm3 * sn * (3.0 - 4.0 * sn * sn);
        const double a = i < attackLen ? static_cast<double>(i) / static_cast<double>(attackLen) : 1.0;
        buf[first + i] += a * env * s;
        env *= decay;
        osc.Next();
    }
}

// Scale to the given peak, fade the ends of one-shots against clicks, and return as floats.
std::vector<float> Finish(std::vector<double> buf, double peak, bool fadeEnds) {
    // Take out any DC offset first: it would waste headroom and thump when a sound starts.
    double mean = 0.0;
    for (double s : buf) mean += s;
    if (!buf.empty()) mean /= static_cast<double>(buf.size());
    for (double& s : buf) s -= mean;
    if (fadeEnds) {
        const size_t in = std::min(buf.size(), Samples(0.002));
        const size_t out = std::min(buf.size(), Samples(0.008));
        for (size_t i = 0; i < in; ++i) buf[i] *= static_cast<double>(i) / in;
        for (size_t i = 0; i < out; ++i) buf[buf.size() - 1 - i] *= static_cast<double>(i) / out;
    }
    double maxAbs = 0.0;
    for (double s : buf) maxAbs = std::max(maxAbs, std::abs(s));
    const double gain = maxAbs > 0.0 ? peak / maxAbs : 0.0;
    std::vector<float> out(buf.size());
    for (size_t i = 0; i < buf.size(); ++i) out[i] = static_cast<float>(buf[i] * gain);
    return out;
}

double MidiHz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

}  // namespace

std::vector<float> SoundBank::ConfettiPop() {
    std::vector<double> buf(Samples(0.3));
    Noise noise(0x9E3779B9u);
    double prev = 0.0, phase = 0.0;
    for (size_t i = 0; i < buf.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Body: a quick downward pitch sweep, the "pop" of the cork.
        const double freq = 180.0 + 720.0 * std::exp(-t / 0.012);
        phase += kTau * freq / kRate;
        double s = 0.9 * Env(t, 0.001, 0.030) * std::sin(phase);
        // Crack: high-passed noise, very short.
        const double n = noise.Next();
        s += 0.5 * Env(t, 0.0005, 0.006) * (n - prev);
        prev = n;
        buf[i] = s;
    }
    // Sparkles: a few faint high pings as the confetti flies.
    const double times[] = {0.035, 0.060, 0.090, 0.125, 0.160};
    const double freqs[] = {3520.0, 4186.0, 2637.0, 3951.0, 3136.0};
    for (int k = 0; k < 5; ++k) AddTone(buf, times[k], freqs[k], 0.12 - 0.015 * k, 0.002, 0.018);
    return Finish(std::move(buf), 0.70, true);
}

std::vector<float> SoundBank::Collect() {
    std::vector<double> buf(Samples(0.3));
    // A rising water-drop "plip" under a soft two-note blip: a ball landing in the drink.
    double phase = 0.0;
    for (size_t i = 0; i < buf.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += kTau * (700.0 + 900.0 * (1.0 - std::exp(-t / 0.02))) / kRate;
        buf[i] = 0.45 * Env(t, 0.002, 0.025) * std::sin(phase);
    }
    AddTone(buf, 0.010, MidiHz(84), 0.55, 0.003, 0.040, 0.25, 0.08);  // C6
    AddTone(buf, 0.060, MidiHz(91), 0.60, 0.003, 0.050, 0.25, 0.08);  // G6
    return Finish(std::move(buf), 0.60, true);
}

std::vector<float> SoundBank::CoinCollect() {
    std::vector<double> buf(Samples(0.45));
    // The classic bright coin: a short low note jumping a fourth up, with a metallic overtone.
    AddTone(buf, 0.000, MidiHz(83), 0.7, 0.002, 0.030, 0.35, 0.2);  // B5
    AddTone(buf, 0.055, MidiHz(88), 0.9, 0.002, 0.090, 0.35, 0.2);  // E6
    AddTone(buf, 0.055, MidiHz(88) * 2.76, 0.12, 0.001, 0.030);     // shimmer
    return Finish(std::move(buf), 0.65, true);
}

std::vector<float> SoundBank::CoinConsume() {
    std::vector<double> buf(Samples(0.4));
    // Spending: a soft downward "bloop" and a low confirming note.
    double phase = 0.0;
    for (size_t i = 0; i < buf.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += kTau * (420.0 + 620.0 * std::exp(-t / 0.05)) / kRate;
        buf[i] = 0.8 * Env(t, 0.004, 0.06) * (std::sin(phase) + 0.2 * std::sin(2.0 * phase));
    }
    AddTone(buf, 0.090, MidiHz(67), 0.45, 0.004, 0.060, 0.3);  // G4
    return Finish(std::move(buf), 0.60, true);
}

std::vector<float> SoundBank::Explode() {
    std::vector<double> buf(Samples(0.75));
    Noise noise(0xC0FFEEu);
    double low = 0.0, phase = 0.0;
    for (size_t i = 0; i < buf.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Noise through a one-pole low-pass whose cutoff falls: a soft, darkening whoomph.
        const double cutoff = 300.0 + 2200.0 * std::exp(-t / 0.08);
        const double a = 1.0 - std::exp(-kTau * cutoff / kRate);
        low += a * (noise.Next() - low);
        double s = 1.4 * Env(t, 0.008, 0.15) * low;
        // A low thump under it.
        phase += kTau * (40.0 + 35.0 * std::exp(-t / 0.05)) / kRate;
        s += 0.5 * Env(t, 0.004, 0.09) * std::sin(phase);
        buf[i] = s;
    }
    return Finish(std::move(buf), 0.65, true);
}

std::vector<float> SoundBank::Spawn() {
    std::vector<double> buf(Samples(0.05));
    Noise noise(0x51A7u);
    for (size_t i = 0; i < buf.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        buf[i] =
            Env(t, 0.0005, 0.006) * std::sin(kTau * 1800.0 * t) + 0.15 * Env(t, 0.0, 0.002) * noise.Next();
    }
    return Finish(std::move(buf), 0.40, true);
}

std::vector<float> SoundBank::Click() {
    std::vector<double> buf(Samples(0.06));
    Noise noise(0xC11Cu);
    double prev = 0.0;
    for (size_t i = 0; i < buf.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double n = noise.Next();
        buf[i] = Env(t, 0.0005, 0.010) * std::sin(kTau * 1000.0 * t) + 0.3 * Env(t, 0.0, 0.0015) * (n - prev);
        prev = n;
    }
    return Finish(std::move(buf), 0.50, true);
}

std::vector<float> SoundBank::Draw() {
    std::vector<double> buf(Samples(0.035));
    for (size_t i = 0; i < buf.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        buf[i] = Env(t, 0.001, 0.004) * std::sin(kTau * 2600.0 * t);
    }
    return Finish(std::move(buf), 0.30, true);
}

std::vector<float> SoundBank::Music() {
    constexpr double kChord = 2.0, kTail = 3.0;
    // Sixteen bars of two seconds: root (for the bass) and four chord tones (MIDI notes).
    const int chords[16][5] = {
        {48, 60, 64, 67, 71}, {45, 60, 64, 67, 69}, {41, 60, 64, 65, 69}, {43, 59, 62, 64, 67},
        {48, 60, 64, 67, 71}, {40, 59, 62, 64, 67}, {41, 57, 60, 64, 65}, {43, 59, 62, 65, 67},
        {45, 60, 64, 67, 69}, {41, 60, 64, 65, 69}, {48, 60, 64, 67, 71}, {43, 59, 62, 64, 67},
        {38, 57, 60, 62, 65}, {40, 59, 62, 64, 67}, {41, 57, 60, 64, 65}, {43, 59, 62, 65, 67}};
    // A slow pentatonic tune over the second half, one note per beat (0: rest).
    const int tune[32] = {76, 0, 79, 76, 74, 0, 72, 0, 76, 0, 74, 72, 69, 0, 67, 0,
                          74, 0, 76, 74, 72, 0, 74, 0, 71, 0, 72, 74, 67, 0, 0,  0};
    constexpr int kBars = 16;
    const double loop = kBars * kChord;
    std::vector<double> buf(Samples(loop + kTail));
    for (int c = 0; c < kBars; ++c) {
        const double start = c * kChord;
        // Pad: slightly detuned pairs with a slow swell and a release that overlaps the next chord.
        for (int v = 1; v < 5; ++v) {
            const double f = MidiHz(chords[c][v]);
            const size_t first = Samples(start);
            const size_t len = Samples(kChord + 1.2);
            Osc low(f * 0.9985), high(f * 1.0015), octave(2.0 * f);
            for (size_t i = 0; i < len && first + i < buf.size(); ++i) {
                const double t = static_cast<double>(i) / kRate;
                const double swell = std::min(1.0, t / 0.5);
                const double release = t < kChord ? 1.0 : std::max(0.0, 1.0 - (t - kChord) / 1.2);
                const double env = swell * release * release;
                const double s = low.Next() + high.Next() + 0.2 * octave.Next();
                buf[first + i] += 0.10 * env * s;
            }
        }
        // Bass on the beat of each chord half.
        for (int b = 0; b < 2; ++b)
            AddTone(buf, start + b * 1.0, MidiHz(chords[c][0]), 0.35, 0.01, 0.45, 0.3);
        // Soft arpeggio in eighth notes, an octave up; the pattern turns round every other bar.
        const int order[2][8] = {{1, 2, 3, 4, 3, 2, 4, 3}, {4, 3, 2, 3, 1, 3, 2, 4}};
        for (int k = 0; k < 8; ++k)
            AddTone(buf, start + k * 0.25, MidiHz(chords[c][order[c % 2][k]] + 12), 0.07, 0.004, 0.14, 0.0,
                    0.15);
    }
    for (int k = 0; k < 32; ++k)
        if (tune[k] > 0) AddTone(buf, loop / 2.0 + k * 0.5, MidiHz(tune[k]), 0.09, 0.02, 0.35, 0.12, 0.04);
    // Fold what rings past the loop point back onto the start, so the loop is seamless.
    const size_t n = Samples(loop);
    for (size_t i = n; i < buf.size(); ++i) buf[i - n] += buf[i];
    buf.resize(n);
    return Finish(std::move(buf), 0.50, false);
}

std::vector<SoundBank::Sound> SoundBank::All() {
    return {{"coin_collect", CoinCollect(), false},
            {"coin_consume", CoinConsume(), false},
            {"collect", Collect(), false},
            {"confetti_pop", ConfettiPop(), false},
            {"explode", Explode(), false},
            {"spawn", Spawn(), false},
            {"click", Click(), false},
            {"draw", Draw(), false},
            {"music", Music(), true}};
}

std::vector<int16_t> SoundBank::ToPcm16(const std::vector<float>& samples) {
    std::vector<int16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const double v = std::clamp(static_cast<double>(samples[i]), -1.0, 1.0) * 32767.0;
        out[i] = static_cast<int16_t>(std::lround(v));
    }
    return out;
}

Status SoundBank::WriteAll(const std::filesystem::path& outDir) {
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    for (const Sound& s : All()) {
        if (Status written =
                WavFile::WritePcm16Mono(outDir / (s.name + ".wav"), ToPcm16(s.samples), kSampleRate);
            !written)
            return written;
    }
    return {};
}

}  // namespace rc
