// Synthesises the game's sounds into <asset dir>/Sources/: effects in eff_music/, seamless music
// loops in bg_music/, all 16-bit PCM mono WAV at 22050 Hz. Everything is made from oscillators,
// plucked strings and filtered noise with a fixed random seed, so a run always writes the same
// files. To regenerate the shipped sounds from the repository root:
//   ninja -C <build dir> gen_sounds && <build dir>/tools/gen_sounds assets
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Durations, pitches and filter coefficients are derived from this rate, but the delay lengths in
// reverb are fixed sample counts, so another rate would also change the size of the room. The
// limit kRate * 0.45 used throughout is 9922.5 Hz, a little under the 11025 Hz Nyquist limit.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

using Buf = std::vector<float>;

// Small deterministic generator (the standard distributions differ between libraries).
struct Rng {
    // A xorshift state of zero would yield zeros forever, hence the replacement seed in the
    // constructor. Every draw advances the state, so adding or removing one changes whatever is
    // drawn later from the same generator.
    uint32_t state;
    explicit Rng(uint32_t seed) : state(seed ? seed : 1) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Dropping the low 8 bits leaves 24, so the largest result is 1 - 2^-24 and 1 itself is not
    // reached.
    double unit() { return (next() >> 8) / double(1u << 24); }  // [0, 1)
    double bip() { return unit() * 2 - 1; }                    // [-1, 1)
    // n must be positive, because it is the divisor; the result lies in 0..n-1.
    int below(int n) { return int(next() % uint32_t(n)); }
};

// Equal temperament with note 69 at 440 Hz: 81 gives 880 Hz and 60 about 261.6 Hz. Fractional
// notes work too.
double midiHz(double m) { return 440.0 * std::pow(2.0, (m - 69) / 12.0); }
// Callers turn the result into a buffer size, so seconds must not be negative there: a negative
// count cast to size_t becomes enormous.
int samples(double seconds) { return int(std::lround(seconds * kRate)); }

// Adds src into dst at a time offset; with wrap, what runs past the end comes in at the start
// (music loops keep their tails that way).
void mix(Buf& dst, const Buf& src, double at, float gain = 1, bool wrap = false) {
    // Without wrap, samples outside dst are dropped and dst never grows, so the caller has to size
    // it for the tails it wants to keep.
    long start = samples(at);
    long n = long(dst.size());
    for (std::size_t i = 0; i < src.size(); ++i) {
        long j = start + long(i);
        // The second modulo brings negative positions into range as well. With n = 1000 and start
        // = 990, src[15] lands at 1005 and is added at 5. dst must not be empty here, since n is
        // the divisor.
        if (wrap) j = ((j % n) + n) % n;
        else if (j < 0 || j >= n) continue;
        dst[std::size_t(j)] += src[i] * gain;
    }
}

// ---------------------------------------------------------------- filters

struct OnePole {
    // The last output is the whole filter state, so use a fresh OnePole for each independent
    // sound; otherwise one sound's ending leaks into the next.
    double y = 0;
    double low(double x, double cutoff) {
        // The coefficient is worked out again on each call, which lets callers sweep the cutoff
        // from sample to sample. The cap keeps a at about 0.94 or less.
        double a = 1 - std::exp(-kTwoPi * std::min(cutoff, kRate * 0.45) / kRate);
        y += a * (x - y);
        return y;
    }
};

// Band-pass (constant peak gain) whose centre may move every sample.
struct BandPass {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double run(double x, double centre, double q) {
        // The clamp keeps w above zero and below pi, where alpha stays positive and the filter
        // stable, even when a sweep asks for a centre beyond the usable range.
        double w = kTwoPi * std::clamp(centre, 20.0, kRate * 0.45) / kRate;
        double alpha = std::sin(w) / (2 * q);
        double a0 = 1 + alpha;
        // The middle feed-forward coefficient of this band-pass is zero, so x1 does not appear in
        // the sum for y; it is kept only to become x2 on the following sample.
        double b0 = alpha / a0, b2 = -alpha / a0;
        double a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
        double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        // Shift the older values first: assigning x1 before x2 would lose the sample from two
        // steps back.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// A light room: four combs into two all-passes. Run over a loop twice and keep the second
// pass so the tail of the end rings into the start.
Buf reverb(const Buf& in, float wet, bool loop) {
    // Lengths are in samples: 558, 594, 638 and 678 for the combs, about 25 to 31 ms. They differ
    // so that the echoes spread out instead of piling up on the same instants.
    const int combLen[4] = {1116 / 2, 1188 / 2, 1277 / 2, 1356 / 2};
    const int apLen[2] = {556 / 2, 441 / 2};
    std::vector<Buf> comb(4), ap(2);
    for (int i = 0; i < 4; ++i) comb[std::size_t(i)].assign(std::size_t(combLen[i]), 0);
    for (int i = 0; i < 2; ++i) ap[std::size_t(i)].assign(std::size_t(apLen[i]), 0);
    std::array<std::size_t, 4> ci{};
    std::array<std::size_t, 2> ai{};
    std::array<double, 4> damp{};
    Buf out(in.size());
    // Delay lines, positions and damping carry over from the first pass to the second, while out
    // is overwritten. The second pass therefore starts with the end of the loop still ringing.
    int passes = loop ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t n = 0; n < in.size(); ++n) {
            double x = in[n] * 0.3;
            double acc = 0;
            for (std::size_t c = 0; c < 4; ++c) {
                float& cell = comb[c][ci[c]];
                double y = cell;
                // This smoothing sits inside the feedback path, so high frequencies fade sooner
                // than low ones. Its gain at zero frequency is 1, which leaves a loop gain of
                // 0.78; at 1 or more the tail would not die away.
                damp[c] = y * 0.6 + damp[c] * 0.4;
                cell = float(x + damp[c] * 0.78);
                ci[c] = (ci[c] + 1) % comb[c].size();
                acc += y;
            }
            for (std::size_t a = 0; a < 2; ++a) {
                float& cell = ap[a][ai[a]];
                double b = cell;
                // The cell has to be written while acc still holds this stage's input; the next
                // line replaces acc with the output that feeds the following stage.
                cell = float(acc + b * 0.5);
                acc = b - acc * 0.5;
                ai[a] = (ai[a] + 1) % ap[a].size();
            }
            out[n] = float(in[n] + acc * wet);
        }
    }
    return out;
}

// ---------------------------------------------------------------- instruments
// Each returns one note, tail included, at unit-ish amplitude.

// Plucked string (delay line with an averaging filter); bright at the start, mellowing out.
Buf pluck(double hz, double seconds, uint32_t seed, double brightness = 0.5) {
    Rng rng(seed);
    // The delay line holds one period in whole samples: 440 Hz gives 22050 / 440 = 50.1, so 50.
    // The minimum of 2 keeps the averaging below working on two different cells.
    int period = std::max(2, int(std::lround(kRate / hz)));
    Buf line(static_cast<std::size_t>(period));
    OnePole shape;
    // The line starts as low-passed noise, and brightness sets the cutoff: 0.5 gives 5000 Hz. One
    // filter runs through the whole line, so its state must persist across the loop.
    for (auto& v : line) v = float(shape.low(rng.bip(), 2000 + 6000 * brightness));
    Buf out(std::size_t(samples(seconds)));
    std::size_t p = 0;
    double decay = 0.996;
    for (std::size_t i = 0; i < out.size(); ++i) {
        float cur = line[p];
        float nxt = line[(p + 1) % line.size()];
        out[i] = cur;
        // Each trip round the line averages neighbouring samples and loses another 0.4 %, so the
        // upper harmonics die first. High notes have shorter lines, make more trips per second and
        // so decay faster.
        line[p] = float(0.5 * (cur + nxt) * decay);
        p = (p + 1) % line.size();
    }
    // Fade the very end so a cut-off tail does not click.
    std::size_t fade = std::min<std::size_t>(out.size(), std::size_t(samples(0.03)));
    // Counts back from the last sample, which is multiplied by 0. An empty buffer gives fade = 0,
    // and the loop with its division is skipped.
    for (std::size_t i = 0; i < fade; ++i) out[out.size() - 1 - i] *= float(i) / float(fade);
    return out;
}

// Struck bar or bell: inharmonic partials, each dying faster than the one below.
Buf partials(double hz, double seconds, const std::vector<std::array<double, 3>>& parts, double attack = 0.002) {
    // Each entry of parts is frequency ratio, level and decay time in seconds, the time in which
    // the partial falls to 1/e.
    Buf out(std::size_t(samples(seconds)));
    for (auto& [ratio, amp, tau] : parts) {
        double f = hz * ratio;
        // Partials too close to the Nyquist limit are left out, as they could fold back as false
        // tones. A bell on note 96 (2093 Hz) keeps ratio 2.76 at 5777 Hz but loses 5.4 at 11302
        // Hz.
        if (f >= kRate * 0.45) continue;
        for (std::size_t i = 0; i < out.size(); ++i) {
            double t = double(i) / kRate;
            // The ramp makes the first sample 0, avoiding a click. attack must be above zero, or
            // that sample would be 0 / 0.
            double env = std::min(1.0, t / attack) * std::exp(-t / tau);
            out[i] += float(amp * env * std::sin(kTwoPi * f * t));
        }
    }
    return out;
}

Buf bell(double hz, double seconds) {
    return partials(hz, seconds, {{1, 1, 0.45}, {2.0, 0.45, 0.3}, {2.76, 0.35, 0.18}, {5.4, 0.18, 0.08}, {8.93, 0.08, 0.04}});
}

Buf marimba(double hz, double seconds) {
    return partials(hz, seconds, {{1, 1, 0.28}, {3.93, 0.3, 0.05}, {9.2, 0.1, 0.015}}, 0.001);
}

Buf coin(double hz, double seconds) {
    return partials(hz, seconds, {{1, 1, 0.22}, {2.4, 0.5, 0.12}, {4.1, 0.3, 0.07}, {6.3, 0.15, 0.04}}, 0.001);
}

// Two-operator FM: a clear tone whose brightness fades with the modulation index.
Buf fm(double hz, double seconds, double ratio, double index, double indexTau, double ampTau, double bend = 0) {
    Buf out(std::size_t(samples(seconds)));
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / kRate;
        // The pitch starts at hz and settles at hz * (1 + bend) with a 30 ms time constant: 1500
        // Hz with bend -0.3 slides towards 1050 Hz.
        double f = hz * (1 + bend * (1 - std::exp(-t / 0.03)));
        // Phase is accumulated rather than computed as f * t, which would make the wave jump
        // whenever f changes. The modulator reads the same phase and so follows the bend.
        phase += kTwoPi * f / kRate;
        double mod = index * std::exp(-t / indexTau) * std::sin(phase * ratio);
        double env = std::min(1.0, t / 0.002) * std::exp(-t / ampTau);
        out[i] = float(env * std::sin(phase + mod));
    }
    return out;
}

// Harmonic tone held for `hold` seconds: attack, gentle vibrato, release. amps[n] is harmonic n+1.
Buf held(double hz, double hold, const std::vector<double>& amps, double attack, double release, double vibrato = 0) {
    // The buffer lasts hold + release, so a note sounds beyond its nominal length, and callers
    // must leave room or wrap.
    double seconds = hold + release;
    Buf out(std::size_t(samples(seconds)));
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / kRate;
        // Vibrato at 5.2 Hz grows to full depth over the first quarter second, so short notes stay
        // almost steady.
        double f = hz * (1 + vibrato * std::sin(kTwoPi * 5.2 * t) * std::min(1.0, t / 0.25));
        phase += kTwoPi * f / kRate;
        double env = std::min(1.0, t / attack);
        // The release multiplies the attack ramp instead of replacing it, so a note with hold
        // shorter than attack still fades smoothly from whatever level it had reached.
        if (t > hold) env *= std::max(0.0, 1 - (t - hold) / release);
        double v = 0;
        // Harmonics at or above 9922.5 Hz are skipped to avoid aliasing: at 1500 Hz the sixth
        // (9000 Hz) is kept and the seventh (10500 Hz) is not. The test uses the nominal pitch, so
        // vibrato cannot switch a harmonic on and off.
        for (std::size_t n = 0; n < amps.size(); ++n)
            if (hz * double(n + 1) < kRate * 0.45) v += amps[n] * std::sin(phase * double(n + 1));
        out[i] = float(env * v);
    }
    return out;
}

// Odd harmonics at roughly 1/n² (1, 1/9, 1/25, 1/49), the proportions of a triangle wave.
const std::vector<double> kSoftTri = {1, 0, 0.11, 0, 0.04, 0, 0.02};
const std::vector<double> kFlute = {1, 0.18, 0.06, 0.02};
const std::vector<double> kPulse = {1, 0.5, 0.33, 0.12, 0.2, 0.08, 0.14, 0.04, 0.1};
const std::vector<double> kBrass = {1, 0.7, 0.5, 0.38, 0.3, 0.22, 0.16, 0.12, 0.08};

Buf bass(double hz, double hold) {
    Buf out = held(hz, hold, {1, 0.35, 0.12, 0.05}, 0.006, 0.08);
    // The level starts at full and sinks towards 55 %, which gives the note a struck front while
    // held supplies the sustain.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] *= float(0.55 + 0.45 * std::exp(-double(i) / kRate / 0.25));
    return out;
}

Buf kick() {
    Buf out(std::size_t(samples(0.3)));
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / kRate;
        // The pitch drops from 155 Hz towards 45 Hz with a 30 ms time constant; that fall is what
        // makes the sine read as a drum.
        phase += kTwoPi * (45 + 110 * std::exp(-t / 0.03)) / kRate;
        out[i] = float(std::exp(-t / 0.09) * std::sin(phase));
    }
    return out;
}

Buf noiseHit(double seconds, double centre, double q, double tau, uint32_t seed) {
    Rng rng(seed);
    BandPass bp;
    Buf out(std::size_t(samples(seconds)));
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / kRate;
        out[i] = float(bp.run(rng.bip(), centre, q) * std::exp(-t / tau) * std::min(1.0, t / 0.0008));
    }
    return out;
}

Buf shaker(uint32_t seed) { return noiseHit(0.05, 7000, 1.4, 0.012, seed); }
Buf clap(uint32_t seed) { return noiseHit(0.15, 1500, 1.2, 0.035, seed); }

// A tile set down on the table: a hard click over a short wooden knock.
Buf clack(double pitch, uint32_t seed) {
    Buf out = noiseHit(0.06, pitch, 2.5, 0.008, seed);
    // The knock sits at 0.28 of the click's pitch, for example 672 Hz under 2400 Hz, and has the
    // same 0.06 s length, so the mix cuts nothing off.
    Buf knock = partials(pitch * 0.28, 0.06, {{1, 0.8, 0.012}, {2.3, 0.3, 0.006}}, 0.0005);
    mix(out, knock, 0);
    return out;
}

// Sine sweep between two pitches (exponential), amplitude shaped by env(t / seconds).
Buf glide(double from, double to, double seconds, const std::function<double(double)>& env, double index = 0) {
    Buf out(std::size_t(samples(seconds)));
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double u = double(i) / double(out.size());
        // Equal time covers equal musical intervals: from 450 to 2000 Hz the midpoint is about 949
        // Hz, not 1225. Both ends must be positive. u stays below 1, so the target is approached
        // but not quite reached.
        double f = from * std::pow(to / from, u);
        phase += kTwoPi * f / kRate;
        out[i] = float(env(u) * std::sin(phase + index * std::sin(phase * 2)));
    }
    return out;
}

// Noise through a band-pass whose centre sweeps from..to.
Buf whoosh(double from, double to, double seconds, double q, const std::function<double(double)>& env, uint32_t seed) {
    Rng rng(seed);
    BandPass bp;
    Buf out(std::size_t(samples(seconds)));
    for (std::size_t i = 0; i < out.size(); ++i) {
        double u = double(i) / double(out.size());
        out[i] = float(env(u) * bp.run(rng.bip(), from * std::pow(to / from, u), q));
    }
    return out;
}

// Zero at both ends and leaning towards the start: 0.62 at u = 0.25 against 0.44 at u = 0.75.
double swell(double u) { return std::sin(kPi * std::clamp(u, 0.0, 1.0)) * (1 - 0.5 * u); }

// ---------------------------------------------------------------- finishing and writing

void fadeEdges(Buf& b, double in, double out) {
    // Both lengths are capped at the buffer size. In a very short buffer the fades overlap and
    // multiply, which still leaves the first and last samples at 0.
    std::size_t ni = std::min(b.size(), std::size_t(samples(in)));
    std::size_t no = std::min(b.size(), std::size_t(samples(out)));
    for (std::size_t i = 0; i < ni; ++i) b[i] *= float(i) / float(ni);
    for (std::size_t i = 0; i < no; ++i) b[b.size() - 1 - i] *= float(i) / float(no);
}

void normalise(Buf& b, float peak) {
    double mean = 0;
    for (float v : b) mean += v;
    mean /= double(std::max<std::size_t>(1, b.size()));
    float top = 0;
    for (auto& v : b) {
        // The offset is removed before the peak is measured, since centring the wave changes its
        // largest absolute value.
        v -= float(mean);
        top = std::max(top, std::fabs(v));
    }
    // A silent or empty buffer has no peak to divide by and is left as it is.
    if (top > 0)
        for (auto& v : b) v *= peak / top;
}

bool writeWav(const std::filesystem::path& file, const Buf& b) {
    std::ofstream out(file, std::ios::binary);
    if (!out) return false;
    // Bytes are written one at a time, lowest first, because WAV is little-endian; dumping the
    // integers directly would depend on the machine's byte order.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](uint16_t v) {
        out.put(char(v & 0xFF));
        out.put(char(v >> 8));
    };
    uint32_t dataBytes = uint32_t(b.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size counts everything after its own field: 4 bytes of form type, 24 of format
    // chunk and 8 of data header, then the samples.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    // Byte rate, then bytes per frame, then bits per sample. With one channel of 2 bytes these are
    // 44100, 2 and 16, and they must change together if the format does.
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    // Clamping has to come before the conversion, since a value beyond 1 would wrap round in 16
    // bits and flip sign. Scaling by 32767 keeps both extremes in range.
    for (float v : b) u16(uint16_t(int16_t(std::lround(std::clamp(v, -1.f, 1.f) * 32767))));
    return bool(out);
}

// ---------------------------------------------------------------- effects

Buf arpeggio(const std::vector<int>& notes, double spacing, double seconds, int timbre, double transpose = 0) {
    Buf out(std::size_t(samples(seconds)));
    for (std::size_t i = 0; i < notes.size(); ++i) {
        double at = spacing * double(i);
        double hz = midiHz(notes[i] + transpose);
        // Every note rings until the end of the buffer, so the last onset must come before
        // seconds; otherwise the length turns negative.
        double len = seconds - at;
        Buf note = timbre == 0   ? bell(hz, len)
                   : timbre == 1 ? pluck(hz, len, 40 + uint32_t(i), 0.8)
                                 : fm(hz, len, 2, 1.5, 0.08, 0.25);
        mix(out, note, at, i + 1 == notes.size() ? 1.0f : 0.8f);
    }
    return out;
}

// Brass-like chord hits for the praise calls; the partner's versions use strummed strings in
// another key, so the two voices are told apart.
Buf fanfare(const std::vector<std::vector<int>>& chords, double spacing, double seconds, bool partner) {
    Buf out(std::size_t(samples(seconds)));
    double shift = partner ? -3 : 0;
    for (std::size_t c = 0; c < chords.size(); ++c) {
        double at = spacing * double(c);
        bool last = c + 1 == chords.size();
        // The last chord stops 0.3 s before the end, leaving room for its 0.2 s release. In a 0.8
        // s call with a single chord it holds for 0.5 s.
        double hold = last ? seconds - at - 0.3 : spacing * 0.9;
        for (std::size_t k = 0; k < chords[c].size(); ++k) {
            double hz = midiHz(chords[c][k] + shift);
            if (partner) {
                // Strings start 12 ms apart to sound strummed. Spacing the seeds by 7 per chord
                // gives every string its own noise as long as a chord has at most seven notes.
                mix(out, pluck(hz, seconds - at, 70 + uint32_t(c * 7 + k), 0.9), at + 0.012 * double(k), 0.7f);
            } else {
                Buf tone = held(hz, std::max(0.05, hold), kBrass, 0.012, 0.2, 0.004);
                OnePole lp;
                for (std::size_t i = 0; i < tone.size(); ++i) {
                    double t = double(i) / kRate;
                    // The cutoff closes from 5900 Hz towards 900 Hz, so the chord opens bright and
                    // then darkens. Each tone has its own filter, since the state must not pass
                    // between notes.
                    tone[i] = float(lp.low(tone[i], 900 + 5000 * std::exp(-t / 0.12)));
                }
                mix(out, tone, at, 0.45f);
            }
        }
    }
    // Sparkle at the top of the last chord.
    double top = double(chords.back().back()) + 12 + shift;
    double at = spacing * double(chords.size() - 1) + 0.05;
    for (int i = 0; i < 3; ++i) mix(out, bell(midiHz(top + (i == 1 ? 4 : i == 2 ? 7 : 0)), seconds - at), at + 0.06 * i, 0.25f);
    return out;
}

Buf zap(double base, double seconds, uint32_t seed) {
    Buf out = glide(base, base * 3.5, seconds, swell, 0.4);
    mix(out, whoosh(base * 0.6, base * 9, seconds, 3, [](double u) { return 0.8 * swell(u); }, seed), 0);
    return out;
}

Buf explosion(double seconds, double bright, double boomTau, uint32_t seed, int crackles) {
    Rng rng(seed);
    Buf out(std::size_t(samples(seconds)));
    OnePole lp, lp2;
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / kRate;
        double cutoff = 150 + bright * std::exp(-t / (boomTau * 0.5));
        // Two low-passes in series give a steeper slope than one; the shared cutoff falls with the
        // blast, so the rumble darkens as it decays.
        double n = lp2.low(lp.low(rng.bip(), cutoff), cutoff);
        double env = std::min(1.0, t / 0.003) * std::exp(-t / boomTau);
        phase += kTwoPi * (38 + 120 * std::exp(-t / 0.05)) / kRate;
        double thump = std::exp(-t / (boomTau * 1.2)) * std::sin(phase);
        // tanh squeezes the sum into -1..1, adding grit instead of hard clipping. The crackles
        // below are added afterwards and are not limited by it.
        out[i] = float(std::tanh(1.6 * (n * env * 2.2 + thump * 0.9)));
    }
    for (int c = 0; c < crackles; ++c) {
        // The power bunches crackles near the start: a draw of 0.5 becomes 0.287, or about 0.2 s
        // into a one second blast. They use the generator left over from the noise loop, so
        // changing seconds also moves them.
        double at = std::pow(rng.unit(), 1.8) * seconds * 0.7;
        mix(out, noiseHit(0.02, 2500 + 3000 * rng.unit(), 1.5, 0.004, rng.next()), at, float(0.5 * (1 - at / seconds)));
    }
    return out;
}

// Pentatonic pitches from G4 upward: one per goods kind in the mahjong mode.
const int kMahjongNotes[12] = {67, 69, 71, 74, 76, 79, 81, 83, 86, 88, 91, 93};

// The name becomes the file name unchanged, including its case. make runs only when main calls it,
// so building the list synthesises nothing.
struct Effect {
    std::string name;
    std::function<Buf()> make;
};

std::vector<Effect> effects() {
    std::vector<Effect> list;
    list.push_back({"click", [] {
                        Buf b = fm(1500, 0.1, 1.5, 1.2, 0.01, 0.014, -0.3);
                        mix(b, noiseHit(0.02, 5000, 1.0, 0.002, 11), 0, 0.4f);
                        return b;
                    }});
    list.push_back({"link", [] { return fm(midiHz(84), 0.2, 2, 2.5, 0.05, 0.06, 0.06); }});
    list.push_back({"bao", [] {
                        Buf b = explosion(0.45, 4500, 0.07, 21, 4);
                        mix(b, glide(900, 380, 0.05, [](double u) { return 1 - u; }), 0, 0.5f);
                        return b;
                    }});
    list.push_back({"zha", [] { return explosion(1.0, 7000, 0.22, 22, 22); }});
    list.push_back({"oneline", [] {
                        Buf b = zap(500, 0.45, 31);
                        Buf out(std::size_t(samples(0.55)));
                        mix(out, b, 0);
                        mix(out, bell(midiHz(96), 0.2), 0.33, 0.25f);
                        return out;
                    }});
    list.push_back({"Cross", [] {
                        Buf out(std::size_t(samples(0.6)));
                        // The rising and falling sweeps mirror each other and meet near 949 Hz at
                        // 0.25 s, just before the bell enters at 0.28 s.
                        mix(out, glide(450, 2000, 0.5, swell, 0.4), 0);
                        mix(out, glide(2000, 450, 0.5, swell, 0.4), 0);
                        mix(out, whoosh(300, 6000, 0.5, 3, swell, 32), 0, 0.6f);
                        mix(out, whoosh(6000, 300, 0.5, 3, swell, 33), 0, 0.6f);
                        mix(out, bell(midiHz(91), 0.25), 0.28, 0.3f);
                        return out;
                    }});
    list.push_back({"threeline", [] {
                        Buf out(std::size_t(samples(0.75)));
                        // Each zap lasts 0.28 s but the next starts after 0.12 s, so they overlap
                        // as they climb through 480, 640 and 800 Hz.
                        for (int i = 0; i < 3; ++i) mix(out, zap(480 + 160 * i, 0.28, 34 + uint32_t(i)), 0.12 * i, 0.8f);
                        mix(out, bell(midiHz(98), 0.3), 0.42, 0.25f);
                        return out;
                    }});
    list.push_back({"comb_3", [] { return arpeggio({72, 76, 79}, 0.07, 0.5, 0); }});
    list.push_back({"comb_4", [] { return arpeggio({72, 76, 79, 84}, 0.065, 0.6, 0); }});
    list.push_back({"comb_5", [] { return arpeggio({72, 76, 79, 84, 88}, 0.06, 0.7, 0); }});
    list.push_back({"comb_lots", [] {
                        Buf b = arpeggio({72, 76, 79, 84, 88, 91, 96}, 0.05, 0.9, 0);
                        mix(b, whoosh(3000, 9000, 0.6, 1.5, swell, 41), 0.2, 0.15f);
                        return b;
                    }});
    auto praise = [&list](const std::string& name, std::vector<std::vector<int>> chords, double spacing, double seconds) {
        // The inner lambdas must copy their captures: they run after praise has returned, when its
        // parameters are gone. list is taken by reference because it is only touched during the
        // call.
        list.push_back({name, [=] { return fanfare(chords, spacing, seconds, false); }});
        list.push_back({name + "_partner", [=] { return fanfare(chords, spacing, seconds, true); }});
    };
    praise("great", {{67, 72, 76}}, 0.2, 0.8);
    praise("awesome", {{67, 71, 74}, {72, 76, 79}}, 0.18, 1.0);
    praise("excellent", {{65, 69, 72}, {67, 71, 74}, {72, 76, 79, 84}}, 0.15, 1.2);
    list.push_back({"taskjian", [] {
                        Buf out(std::size_t(samples(0.35)));
                        mix(out, marimba(midiHz(81), 0.3), 0);
                        mix(out, marimba(midiHz(88), 0.28), 0.06, 0.7f);
                        return out;
                    }});
    list.push_back({"taskok", [] {
                        Buf b = arpeggio({76, 79, 84, 88}, 0.06, 0.8, 2);
                        for (int n : {72, 76, 79}) mix(b, held(midiHz(n), 0.35, kSoftTri, 0.05, 0.25), 0.2, 0.15f);
                        return b;
                    }});
    list.push_back({"hula", [] {
                        Rng rng(51);
                        Buf out(std::size_t(samples(0.9)));
                        for (int i = 0; i < 46; ++i) {
                            // Denser in the middle of the shuffle.
                            double u = (rng.unit() + rng.unit() + rng.unit()) / 3;
                            // u stays below 1, so the latest clack starts before 0.82 s and its
                            // 0.06 s finishes inside the 0.9 s buffer.
                            mix(out, clack(1800 + 1800 * rng.unit(), rng.next()), u * 0.82, float(0.35 + 0.4 * rng.unit()));
                        }
                        return out;
                    }});
    // The range must match the 12 entries of kMahjongNotes. File names count from 1 and the table
    // from 0, so majiang_1 plays note 67 and majiang_12 note 93.
    for (int k = 1; k <= 12; ++k) {
        list.push_back({"majiang_" + std::to_string(k), [k] {
                            Buf out(std::size_t(samples(0.4)));
                            mix(out, clack(2400, 60 + uint32_t(k)), 0, 0.8f);
                            mix(out, marimba(midiHz(kMahjongNotes[k - 1]), 0.36), 0.025);
                            return out;
                        }});
    }
    list.push_back({"money", [] {
                        Buf out(std::size_t(samples(0.6)));
                        mix(out, coin(midiHz(83), 0.5), 0, 0.8f);
                        mix(out, coin(midiHz(88), 0.52), 0.075);
                        return out;
                    }});
    list.push_back({"level_up", [] {
                        Buf out = arpeggio({60, 64, 67, 72, 76, 79, 84}, 0.07, 1.2, 2);
                        for (int n : {72, 76, 79, 84}) mix(out, bell(midiHz(n), 0.7), 0.5, 0.35f);
                        for (int n : {60, 64, 67}) mix(out, held(midiHz(n), 0.45, kSoftTri, 0.08, 0.25), 0.45, 0.2f);
                        Rng rng(61);
                        for (int i = 0; i < 10; ++i) mix(out, bell(midiHz(96 + rng.below(8)), 0.15), 0.5 + 0.05 * i, 0.12f);
                        return out;
                    }});
    list.push_back({"lottery_show1", [] {
                        Buf out(std::size_t(samples(0.8)));
                        for (double ratio : {1.0, 1.5, 2.0})
                            mix(out, glide(400 * ratio, 1600 * ratio, 0.45, [](double u) { return u * (1 - 0.6 * u); }), 0, 0.3f);
                        // The third bell starts at 0.5 s and would last until 0.9 s; mix drops
                        // what passes 0.8 s, and the closing fade in main softens the cut.
                        for (int i = 0; i < 3; ++i) mix(out, bell(midiHz(84 + (i == 1 ? 4 : i == 2 ? 7 : 0)), 0.4), 0.4 + 0.05 * i, 0.5f);
                        return out;
                    }});
    list.push_back({"lottery_zhuan", [] {
                        Buf out(std::size_t(samples(1.2)));
                        double hum = 0;
                        for (std::size_t i = 0; i < out.size(); ++i) {
                            double t = double(i) / kRate;
                            hum += kTwoPi * 220 / kRate;
                            double am = 0.5 + 0.5 * std::cos(kTwoPi * 16 * t);
                            out[i] = float(0.12 * am * std::sin(hum));
                        }
                        // Clacks come 16 per second, the same rate as the hum's pulsing, so each
                        // lands where am peaks. The last starts at 1.125 s and ends at 1.185 s,
                        // within the buffer.
                        for (int i = 0; i < 19; ++i) mix(out, clack(3800, 70 + uint32_t(i)), i / 16.0, 0.6f);
                        fadeEdges(out, 0.01, 0.08);
                        return out;
                    }});
    list.push_back({"lottery_stop1", [] {
                        Buf out(std::size_t(samples(0.7)));
                        Buf k = kick();
                        mix(out, k, 0, 0.8f);
                        mix(out, bell(midiHz(88), 0.6), 0.03);
                        mix(out, bell(midiHz(95), 0.5), 0.12, 0.6f);
                        return out;
                    }});
    return list;
}

// ---------------------------------------------------------------- music

enum class Lead { Pluck, Bell, Marimba, Flute, Chip };

struct Track {
    std::string name;
    int root;                 // key note, MIDI, around C4
    bool minor;               // yu mode (minor pentatonic) over minor chords, else gong (major)
    double bpm;
    std::vector<int> chords;  // scale-degree index of each bar's chord (0..5)
    Lead lead;
    // Also adds the bass pickup at the end of each bar.
    bool drums;
    // When false, the chord is plucked on beats two and four instead of sustained.
    bool pad;
    // Drives the melody and rhythm choices and also the noise in the plucked strings, so a new
    // value yields a different tune.
    uint32_t seed;
};

// Triads on the degrees of the major (I ii iii IV V vi) or natural minor (i III iv v VI VII) key.
std::vector<int> chordTones(bool minor, int degree) {
    // Semitones above the key note. Values run past 12 so that every triad stays in root position,
    // such as V as 7, 11, 14. degree is not checked and must be 0..5.
    static const int major[6][3] = {{0, 4, 7}, {2, 5, 9}, {4, 7, 11}, {5, 9, 12}, {7, 11, 14}, {9, 12, 16}};
    static const int minorT[6][3] = {{0, 3, 7}, {3, 7, 10}, {5, 8, 12}, {7, 10, 14}, {8, 12, 15}, {10, 14, 17}};
    const int* t = minor ? minorT[degree] : major[degree];
    return {t[0], t[1], t[2]};
}

// Rhythms of one bar on an eighth-note grid: (start, length) pairs.
using Rhythm = std::vector<std::pair<int, int>>;
// Each row fills exactly eight eighths and has notes starting at 0 and 4, the strong beats music
// looks for. Adding a row changes the range of the random pick and so can change existing tracks.
const std::vector<Rhythm> kRhythms = {
    {{0, 2}, {2, 2}, {4, 1}, {5, 1}, {6, 2}},
    {{0, 1}, {1, 1}, {2, 2}, {4, 2}, {6, 2}},
    {{0, 3}, {3, 1}, {4, 4}},
    {{0, 2}, {2, 1}, {3, 1}, {4, 2}, {6, 1}, {7, 1}},
    {{0, 4}, {4, 2}, {6, 2}},
};
const Rhythm kCadence = {{0, 2}, {2, 2}, {4, 4}};

// hold is the written length. The struck and plucked voices ring beyond it, so neighbouring notes
// overlap; only the plucked voice uses the seed.
Buf leadNote(Lead lead, double hz, double hold, uint32_t seed) {
    switch (lead) {
    case Lead::Pluck: return pluck(hz, hold + 0.6, seed, 0.55);
    case Lead::Bell: return bell(hz, hold + 0.8);
    case Lead::Marimba: return marimba(hz, hold + 0.4);
    case Lead::Flute: return held(hz, hold * 0.92, kFlute, 0.04, 0.12, 0.006);
    case Lead::Chip: return held(hz, hold * 0.8, kPulse, 0.004, 0.05, 0.003);
    }
    return {};
}

Buf music(const Track& tr) {
    Rng rng(tr.seed);
    double beat = 60.0 / tr.bpm;
    double eighth = beat / 2;
    int bars = int(tr.chords.size());
    double barLen = beat * 4;
    // Exactly the bars and no room for tails, which is why every mix below wraps. Eight bars at
    // 108 bpm take 17.78 s, or 392000 samples.
    Buf out(std::size_t(samples(barLen * bars)));

    // Two octaves of the pentatonic scale, from the key note an octave up.
    const std::array<int, 5> gong = {0, 2, 4, 7, 9}, yu = {0, 3, 5, 7, 10};
    // Three passes of five notes give 15 entries, with the key note at indices 0, 5 and 10: 72, 84
    // and 96 for root 60. The melody code below relies on those positions.
    std::vector<int> scale;
    for (int oct = 0; oct < 3; ++oct)
        for (int s : tr.minor ? yu : gong) scale.push_back(tr.root + 12 + 12 * oct + s);
    // Compares pitch classes, ignoring octaves. The extra + 12 matters because the difference can
    // be negative: 12 above the root against tone 14 gives -2, which becomes 10 and is no match.
    auto inChord = [&](int note, const std::vector<int>& tones) {
        for (int t : tones)
            if (((note - tr.root - t) % 12 + 12) % 12 == 0) return true;
        return false;
    };

    // Melody: phrases of four bars; the third bar answers the first with its opening repeated.
    std::size_t pos = 5;
    std::vector<int> firstBar;
    int leadR1 = rng.below(int(kRhythms.size())), leadR2 = rng.below(int(kRhythms.size()));
    for (int bar = 0; bar < bars; ++bar) {
        auto tones = chordTones(tr.minor, tr.chords[std::size_t(bar)]);
        int inPhrase = bar % 4;
        // Bars one and three share a rhythm, which lets the third repeat the first note for note;
        // bar four takes the cadence, whose last note is long.
        const Rhythm& rhythm = inPhrase == 3 ? kCadence : (inPhrase == 1 ? kRhythms[std::size_t(leadR2)] : kRhythms[std::size_t(leadR1)]);
        std::vector<int> barNotes;
        for (std::size_t n = 0; n < rhythm.size(); ++n) {
            auto [start, len] = rhythm[n];
            int note;
            // The last two notes of the answering bar are always newly drawn: a five-note rhythm
            // repeats three notes and a three-note one repeats just one.
            if (inPhrase == 2 && n + 2 < rhythm.size() && n < firstBar.size()) {
                note = firstBar[n];
                // Moves the walk to the repeated note, so that the next drawn step starts from
                // what is actually heard. The lookup succeeds because firstBar holds only notes
                // from scale.
                pos = std::size_t(std::find(scale.begin(), scale.end(), note) - scale.begin());
            } else {
                int stepBy = rng.below(5) - 2;
                // Half of the zero steps become a step up, which makes immediate repeats rarer:
                // about one draw in ten instead of one in five.
                if (stepBy == 0 && rng.unit() < 0.5) stepBy = 1;
                // Limits p to 2..12, so the search two steps either way below stays inside the 15
                // entries.
                long p = std::clamp(long(pos) + stepBy, 2L, long(scale.size()) - 3);
                // Strong beats land on a tone of the bar's chord.
                if (start % 4 == 0)
                    for (long d = 0; d < 3; ++d) {
                        // The nearest chord tone wins, and the upper one when both are equally
                        // near. If none lies within two steps, p stays where it was.
                        if (inChord(scale[std::size_t(p + d)], tones)) { p += d; break; }
                        if (inChord(scale[std::size_t(p - d)], tones)) { p -= d; break; }
                    }
                // The phrase ends at home.
                if (inPhrase == 3 && n + 1 == rhythm.size()) {
                    // Picks the nearest key note: p = 7 goes to 5 and p = 8 to 10. This runs after
                    // the chord-tone search and overrides it.
                    long best = 5;
                    for (long c : {0L, 5L, 10L})
                        if (std::labs(c - p) < std::labs(best - p)) best = c;
                    p = best;
                }
                pos = std::size_t(p);
                note = scale[pos];
            }
            barNotes.push_back(note);
            double at = bar * barLen + start * eighth;
            float accent = start % 4 == 0 ? 1.0f : 0.8f;
            // Sixteen seeds per bar against starts of 0..7 give every melody note in a track its
            // own seed.
            mix(out, leadNote(tr.lead, midiHz(note), len * eighth, tr.seed + uint32_t(bar * 16 + start)), at, 0.32f * accent, true);
        }
        if (inPhrase == 0) firstBar = barNotes;

        // Bass: root on one, fifth on three, a pickup on the last eighth of busy tracks.
        double at = bar * barLen;
        int low = tr.root - 24 + tones[0];
        if (low < tr.root - 26) low += 12;
        mix(out, bass(midiHz(low), beat * 1.6), at, 0.38f, true);
        mix(out, bass(midiHz(low + 7), beat * 0.9), at + 2 * beat, 0.3f, true);
        if (tr.drums) mix(out, bass(midiHz(low + 12), beat * 0.3), at + 3.5 * beat, 0.2f, true);

        if (tr.pad)
            for (int t : tones) mix(out, held(midiHz(tr.root + t), barLen * 0.85, kSoftTri, 0.25, 0.4, 0.003), at, 0.07f, true);
        else
            for (int b = 1; b < 4; b += 2)
                for (int t : tones) mix(out, pluck(midiHz(tr.root + t), beat * 1.2, tr.seed + uint32_t(bar * 8 + b + t), 0.3), at + b * beat, 0.1f, true);

        if (tr.drums) {
            mix(out, kick(), at, 0.35f, true);
            mix(out, kick(), at + 2 * beat, 0.3f, true);
            // The off-beat eighths are the louder ones. These seeds do not involve tr.seed, so
            // tracks share the same shaker and clap noises bar for bar.
            for (int e = 0; e < 8; ++e) mix(out, shaker(uint32_t(900 + bar * 8 + e)), at + e * eighth, e % 2 ? 0.1f : 0.05f, true);
            for (int b : {1, 3}) mix(out, clap(uint32_t(950 + bar * 2 + b)), at + b * beat, 0.08f, true);
        }
    }
    // The reverb must come after all the mixing, because its first pass needs the finished end of
    // the loop to ring into the start.
    return reverb(out, 0.35f, true);
}

// Chord lists have a length divisible by four, so each loop closes on a cadence bar and returns to
// its start from the key note. Keep that when adding a track.
std::vector<Track> tracks() {
    return {
        {"mh", 60, false, 108, {0, 5, 3, 4, 0, 5, 3, 4}, Lead::Pluck, true, false, 101},
        {"jn", 65, false, 88, {0, 3, 5, 4}, Lead::Bell, false, true, 102},
        {"bgm_1", 62, false, 104, {0, 4, 5, 3}, Lead::Marimba, true, false, 111},
        {"bgm_2", 57, true, 92, {0, 4, 5, 3}, Lead::Flute, false, true, 112},
        {"bgm_3", 67, false, 118, {0, 3, 4, 0}, Lead::Chip, true, false, 113},
        {"bgm_4", 63, false, 96, {0, 5, 1, 4}, Lead::Bell, false, true, 114},
        {"bgm_5", 64, true, 104, {0, 2, 3, 0, 0, 5, 4, 0}, Lead::Pluck, true, false, 115},
        {"bgm_6", 58, false, 112, {3, 4, 0, 5}, Lead::Marimba, true, false, 116},
        {"bgm_7", 60, false, 84, {0, 2, 3, 4}, Lead::Flute, false, true, 117},
        {"bgm_8", 69, false, 116, {0, 4, 5, 2}, Lead::Pluck, true, false, 118},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <asset dir>\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    fs::path effDir = fs::path(argv[1]) / "Sources" / "eff_music";
    fs::path bgDir = fs::path(argv[1]) / "Sources" / "bg_music";
    // Existing directories are fine; a real failure throws from this overload instead of returning
    // a code.
    fs::create_directories(effDir);
    fs::create_directories(bgDir);
    std::size_t total = 0;
    int failed = 0;
    auto save = [&](const fs::path& file, const Buf& b) {
        if (!writeWav(file, b)) {
            std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
            // A failed file is counted and the run goes on, so one pass reports every file that
            // cannot be opened; the exit status is then 1.
            ++failed;
            return;
        }
        // 44 is the header writeWav emits: 12 bytes of RIFF, 24 of format and 8 of data header.
        total += 44 + b.size() * 2;
        std::printf("%-28s %6.2f s\n", file.filename().string().c_str(), double(b.size()) / kRate);
    };
    for (auto& e : effects()) {
        Buf b = e.make();
        // Fading first means the peak is measured on the faded shape; the other way round, a peak
        // within an edge would be lowered after scaling.
        fadeEdges(b, 0.002, 0.02);
        normalise(b, 0.8f);
        save(effDir / (e.name + ".wav"), b);
    }
    for (auto& t : tracks()) {
        Buf b = music(t);
        // Music gets no edge fade, since a fade would leave an audible dip each time the loop came
        // round.
        normalise(b, 0.7f);
        save(bgDir / (t.name + ".wav"), b);
    }
    std::printf("%.1f MB written\n", double(total) / (1024.0 * 1024.0));
    return failed ? 1 : 0;
}
