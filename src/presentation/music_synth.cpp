// Music synthesis: notes are rendered one by one into instrument buses (table oscillators, a few
// partials, exponential envelopes), the buses get a low-pass, a tempo delay and a small
// Schroeder room, and the mix is normalised with a fade at each end.
#include "presentation/music_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace music {

namespace {

// The tracks' peaks before their gain at SampleRate (RawPeak), checked by a test.
constexpr float DriftPeak = 0x1.13a0aep+0f, OrbitPeak = 0x1.3e9864p+0f, LatticePeak = 0x1.1de79ep+0f;

constexpr double TwoPi = 6.283185307179586;
constexpr int TableBits = 12;
constexpr int TableSize = 1 << TableBits;

// One period of a waveform, looked up with linear interpolation by phase in cycles.
struct Table {
  std::array<float, TableSize + 1> v{};
  template <class F>
  explicit Table(F f) {
    for (int i = 0; i <= TableSize; ++i) v[static_cast<size_t>(i)] = static_cast<float>(f(TwoPi * i / TableSize));
  }
  float operator()(double phase) const {
    if (phase < 0 || phase >= 1) phase -= std::floor(phase);
    const double x = phase * TableSize;
    const int i = static_cast<int>(x);
    const float frac = static_cast<float>(x - i);
    return v[static_cast<size_t>(i)] + (v[static_cast<size_t>(i) + 1] - v[static_cast<size_t>(i)]) * frac;
  }
};

const Table& Sine() {
  static const Table t([](double a) { return std::sin(a); });
  return t;
}
// A soft organ-like wave for pads: a fundamental with a little second and third.
const Table& Warm() {
  static const Table t([](double a) { return (std::sin(a) + 0.32 * std::sin(2 * a) + 0.12 * std::sin(3 * a)) / 1.3; });
  return t;
}

// A phase accumulator in 32-bit fixed point: the wrap is free and the lookup needs no floor.
struct Osc {
  uint32_t phase, inc;
  Osc(double hz, int rate, double start = 0)
      : phase(static_cast<uint32_t>(static_cast<uint64_t>(start * 4294967296.0) & 0xffffffffu)),
        inc(static_cast<uint32_t>(hz / rate * 4294967296.0)) {}
  static constexpr int FracBits = 32 - TableBits;
  static float Look(const Table& t, uint32_t p) {
    const uint32_t i = p >> FracBits;
    // The fraction fits in 20 bits: a signed conversion gives the same float and vectorises.
    const float frac = static_cast<float>(static_cast<int32_t>(p & ((1u << FracBits) - 1))) * (1.0f / (1u << FracBits));
    return t.v[i] + (t.v[i + 1] - t.v[i]) * frac;
  }
  float Next(const Table& t) {
    const float v = Look(t, phase);
    phase += inc;
    return v;
  }
  float NextBent(const Table& t, double bend) {
    const auto b = static_cast<uint32_t>(static_cast<int64_t>(bend * 4294967296.0));
    const float v = Look(t, phase + b);
    phase += inc;
    return v;
  }
};

#if defined(__SSE2__)
// Four look-ups at once: the same float operations as Osc::Look, lane by lane, with each point
// and the next read in one load. (A table of points with their steps stored beside them would
// save the subtraction but doubles the table, and the audio thread meets it cold.)
__m128 Look4(const Table& t, __m128i phase) {
  const __m128 frac = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(phase, _mm_set1_epi32((1 << Osc::FracBits) - 1))),
                                 _mm_set1_ps(1.0f / (1u << Osc::FracBits)));
  alignas(16) uint32_t i[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(i), _mm_srli_epi32(phase, Osc::FracBits));
  auto two = [&t](uint32_t at) { return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&t.v[at]))); };
  auto pair = [&t](const __m128 low, uint32_t at) { return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(&t.v[at])); };
  const __m128 lo = pair(two(i[0]), i[1]);
  const __m128 hi = pair(two(i[2]), i[3]);
  const __m128 v = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 next = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
  return _mm_add_ps(v, _mm_mul_ps(_mm_sub_ps(next, v), frac));
}

// An oscillator's next four samples.
struct Osc4 {
  __m128i phase, step;
  explicit Osc4(const Osc& o)
      : phase(_mm_setr_epi32(Lane(o.phase), Lane(o.phase + o.inc), Lane(o.phase + 2 * o.inc), Lane(o.phase + 3 * o.inc))),
        step(_mm_set1_epi32(Lane(4 * o.inc))) {}
  __m128 Next(const Table& t) {
    const __m128 v = Look4(t, phase);
    phase = _mm_add_epi32(phase, step);
    return v;
  }
  static int Lane(uint32_t v) { return static_cast<int>(v); }
};
#endif

// exp(-t / tau), stepped by one multiplication a sample.
struct Decay {
  float v = 1, k;
  Decay(double tau, int rate) : k(static_cast<float>(std::exp(-1.0 / (tau * rate)))) {}
  float Next() {
    const float out = v;
    v *= k;
    return out;
  }
};

double Hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

struct Lcg {
  uint32_t s;
  float Next() {  // 0..1
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
  }
  int Pick(int n) { return std::min(n - 1, static_cast<int>(Next() * static_cast<float>(n))); }
};

// One note of an instrument: its bus, its span of samples and the state it plays from. The
// whole-track render and the stream both play these, one sample after the other.
struct Voice {
  enum Kind : uint8_t { PadTone, PluckTone, BellTone, BassTone, KickDrum, HatNoise };
  Kind kind;
  int bus;
  size_t from, to;
  Osc o1{0, 1}, o2{0, 1}, o3{0, 1};
  Decay d1{1, 1}, d2{1, 1};
  float vel = 0, env = 0, up = 0, down = 0, last = 0;
  int n = 0, rise = 0, hold = 0;
  double t = 0, dt = 0, length = 0, phase = 0;
  Lcg noise{0};

  float Next(const Table& sine, const Table& warm) {
    switch (kind) {
      case PadTone: return PadNext(warm);
      case PluckTone: return PluckNext(sine);
      case BellTone: return BellNext(sine);
      case BassTone: return BassNext(sine);
      case KickDrum: return KickNext(sine);
      case HatNoise: return HatNext();
    }
    return 0;
  }

  // The next `count` samples added to `bus`: the same samples as `count` calls of Next, bit for
  // bit. The tones work a chunk at a time: first what runs on from sample to sample (envelopes,
  // decays) one by one, then the oscillators' look-ups and the products four samples at a time;
  // each sample's float operations stay those of Next, in the same order.
  void AddTo(float* bus, size_t count, const Table& sine, const Table& warm) {
    Voice v = *this;
    switch (kind) {
      case PadTone:
        v.PadAdd(bus, count, warm);
        break;
      case PluckTone:
        v.PluckAdd(bus, count, sine);
        break;
      case BellTone:
        v.BellAdd(bus, count, sine);
        break;
      case BassTone:
        v.BassAdd(bus, count, sine);
        break;
      case KickDrum:
        for (size_t i = 0; i < count; ++i) bus[i] += v.KickNext(sine);
        break;
      case HatNoise:
        for (size_t i = 0; i < count; ++i) bus[i] += v.HatNext();
        break;
    }
    *this = v;
  }

 private:
  static constexpr size_t Chunk = 64;

  // bus[k] += g[k] * (o1 + o2)
  void PadAdd(float* bus, size_t count, const Table& warm) {
    float g[Chunk];
    for (size_t at = 0; at < count; at += Chunk, bus += Chunk) {
      const size_t c = std::min(Chunk, count - at);
      // The envelope in stretches where it only swells, only fades, does both or stands still.
      for (size_t k = 0; k < c;) {
        const bool rising = n < rise, falling = n > hold;
        size_t len = c - k;
        if (rising) len = std::min(len, static_cast<size_t>(rise - n));
        if (!falling) len = std::min(len, static_cast<size_t>(hold + 1 - n));
        float* to = g + k;
        if (rising && falling) {
          for (size_t j = 0; j < len; ++j) to[j] = (env = std::max(0.0f, std::min(1.0f, env + up) - down)) * vel;
        } else if (rising) {
          for (size_t j = 0; j < len; ++j) to[j] = (env = std::min(1.0f, env + up)) * vel;
        } else if (falling) {
          for (size_t j = 0; j < len; ++j) to[j] = (env = std::max(0.0f, env - down)) * vel;
        } else {
          std::fill(to, to + len, env * vel);
        }
        n += static_cast<int>(len);
        k += len;
      }
      size_t k = 0;
#if defined(__SSE2__)
      Osc4 a(o1), b(o2);
      for (; k + 4 <= c; k += 4) {
        const __m128 s = _mm_add_ps(a.Next(warm), b.Next(warm));
        _mm_storeu_ps(bus + k, _mm_add_ps(_mm_loadu_ps(bus + k), _mm_mul_ps(_mm_loadu_ps(g + k), s)));
      }
      Skip(k);
#endif
      for (; k < c; ++k) bus[k] += g[k] * (o1.Next(warm) + o2.Next(warm));
    }
  }

  // bus[k] += r * decay * vel * (o1 + a bright partial's decay * (0.45 * o2 + 0.2 * its decay * o3))
  void PluckAdd(float* bus, size_t count, const Table& sine) {
    float g[Chunk], h2[Chunk];
    for (size_t at = 0; at < count; at += Chunk, bus += Chunk) {
      const size_t c = std::min(Chunk, count - at);
      // The decays run on one by one; r * decay, in the onset's first samples only (r is 1 after).
      size_t k = 0;
      for (; k < c && n < rise; ++k) {
        const float r = static_cast<float>(n++) / static_cast<float>(rise);
        h2[k] = d2.Next();
        g[k] = r * d1.Next();
      }
      for (; k < c; ++k) {
        h2[k] = d2.Next();
        g[k] = d1.Next();
      }
      k = 0;
#if defined(__SSE2__)
      Osc4 a(o1), b(o2), e(o3);
      const __m128 v4 = _mm_set1_ps(vel), second4 = _mm_set1_ps(0.45f), third4 = _mm_set1_ps(0.2f);
      for (; k + 4 <= c; k += 4) {
        const __m128 br = _mm_loadu_ps(h2 + k);
        const __m128 first = a.Next(sine);
        const __m128 second = _mm_mul_ps(_mm_mul_ps(second4, br), b.Next(sine));
        const __m128 third = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(third4, br), br), e.Next(sine));
        const __m128 s = _mm_add_ps(_mm_add_ps(first, second), third);
        const __m128 gain = _mm_mul_ps(_mm_loadu_ps(g + k), v4);
        _mm_storeu_ps(bus + k, _mm_add_ps(_mm_loadu_ps(bus + k), _mm_mul_ps(gain, s)));
      }
      Skip(k);
#endif
      for (; k < c; ++k) {
        const float br = h2[k];
        bus[k] += g[k] * vel * (o1.Next(sine) + 0.45f * br * o2.Next(sine) + 0.2f * br * br * o3.Next(sine));
      }
    }
  }

  // bus[k] += g[k] * o1 at a phase bent by o2
  void BellAdd(float* bus, size_t count, const Table& sine) {
    float g[Chunk];
    alignas(16) uint32_t bent[Chunk];
    for (size_t at = 0; at < count; at += Chunk, bus += Chunk) {
      const size_t c = std::min(Chunk, count - at);
      for (size_t k = 0; k < c; ++k) {
        const double bend = 1.3 * d2.Next() * o2.Next(sine) / TwoPi * 2;
        bent[k] = o1.phase + static_cast<uint32_t>(static_cast<int64_t>(bend * 4294967296.0));
        o1.phase += o1.inc;
        g[k] = d1.Next() * vel;
      }
      size_t k = 0;
#if defined(__SSE2__)
      for (; k + 4 <= c; k += 4) {
        const __m128 s = Look4(sine, _mm_load_si128(reinterpret_cast<const __m128i*>(bent + k)));
        _mm_storeu_ps(bus + k, _mm_add_ps(_mm_loadu_ps(bus + k), _mm_mul_ps(_mm_loadu_ps(g + k), s)));
      }
#endif
      for (; k < c; ++k) bus[k] += g[k] * Osc::Look(sine, bent[k]);
    }
  }

  // bus[k] += g[k] * (o1 + 0.18 * o2)
  void BassAdd(float* bus, size_t count, const Table& sine) {
    float g[Chunk];
    for (size_t at = 0; at < count; at += Chunk, bus += Chunk) {
      const size_t c = std::min(Chunk, count - at);
      for (size_t k = 0; k < c; ++k) {
        double e = std::min(1.0, t / 0.02);
        if (t > length) e *= std::max(0.0, 1.0 - (t - length) / 0.25);
        t += dt;
        e *= 0.75 + 0.25 * d1.Next();
        g[k] = static_cast<float>(e) * vel;
      }
      size_t k = 0;
#if defined(__SSE2__)
      Osc4 a(o1), b(o2);
      const __m128 partial = _mm_set1_ps(0.18f);
      for (; k + 4 <= c; k += 4) {
        const __m128 s = _mm_add_ps(a.Next(sine), _mm_mul_ps(partial, b.Next(sine)));
        _mm_storeu_ps(bus + k, _mm_add_ps(_mm_loadu_ps(bus + k), _mm_mul_ps(_mm_loadu_ps(g + k), s)));
      }
      Skip(k);
#endif
      for (; k < c; ++k) bus[k] += g[k] * (o1.Next(sine) + 0.18f * o2.Next(sine));
    }
  }

  // Moves the oscillators on past `k` samples played four at a time.
  void Skip(size_t k) {
    for (Osc* o : {&o1, &o2, &o3}) o->phase += static_cast<uint32_t>(k) * o->inc;
  }

  float PadNext(const Table& warm) {
    if (n < rise) env = std::min(1.0f, env + up);
    if (n > hold) env = std::max(0.0f, env - down);
    ++n;
    return env * vel * (o1.Next(warm) + o2.Next(warm));
  }
  float PluckNext(const Table& sine) {
    const float r = n < rise ? static_cast<float>(n++) / static_cast<float>(rise) : 1.0f;
    const float br = d2.Next();
    const float v = o1.Next(sine) + 0.45f * br * o2.Next(sine) + 0.2f * br * br * o3.Next(sine);
    return r * d1.Next() * vel * v;
  }
  float BellNext(const Table& sine) {
    const double bend = 1.3 * d2.Next() * o2.Next(sine) / TwoPi * 2;
    return d1.Next() * vel * o1.NextBent(sine, bend);
  }
  float BassNext(const Table& sine) {
    double e = std::min(1.0, t / 0.02);
    if (t > length) e *= std::max(0.0, 1.0 - (t - length) / 0.25);
    t += dt;
    e *= 0.75 + 0.25 * d1.Next();
    return static_cast<float>(e) * vel * (o1.Next(sine) + 0.18f * o2.Next(sine));
  }
  float KickNext(const Table& sine) {
    phase += (42 + 70 * d1.Next()) * dt;
    return d2.Next() * vel * sine(phase);
  }
  float HatNext() {
    const float x = noise.Next() * 2 - 1;
    const float hp = x - last;
    last = x;
    return d1.Next() * vel * 0.22f * hp;
  }
};

enum Bus { Pad, Pluck, Bell, Bass, Drums, BusCount };

// Writes a piece's notes down as voices, in the order the arrangement plays them.
class Score {
 public:
  Score(int rate, double seconds) : rate_(rate), n_(static_cast<size_t>(seconds * rate)) {}
  int rate() const { return rate_; }
  size_t size() const { return n_; }
  std::vector<Voice>& voices() { return voices_; }

  // A held chord tone: two detuned table oscillators with a slow swell and a long release.
  void PadNote(double start, double length, int midi, float vel) {
    const double f = Hz(midi);
    const double attack = 1.4, release = 1.8;
    Voice& v = Add(Voice::PadTone, Pad, start, length + release);
    v.o1 = Osc(f * 0.9965, rate_);
    v.o2 = Osc(f * 1.0035, rate_, 0.25);
    // A linear swell and release, stepped by additions.
    v.rise = static_cast<int>(attack * rate_);
    v.hold = static_cast<int>(length * rate_);
    v.up = 1.0f / static_cast<float>(v.rise);
    v.down = 1.0f / static_cast<float>(release * rate_);
    v.vel = vel * 0.5f;
  }

  // A plucked tone: bright at the start, its upper partials fading first.
  void PluckNote(double start, int midi, float vel, double decay) {
    const double f = Hz(midi);
    Voice& v = Add(Voice::PluckTone, Pluck, start, decay * 5);
    v.o1 = Osc(f, rate_);
    v.o2 = Osc(2 * f, rate_);
    v.o3 = Osc(3 * f, rate_);
    v.d1 = Decay(decay, rate_);
    v.d2 = Decay(decay * 0.35, rate_);
    v.rise = std::max(1, static_cast<int>(0.003 * rate_));
    v.vel = vel;
  }

  // A bell: a sine whose phase is bent by an inharmonic partner that dies away.
  void BellNote(double start, int midi, float vel) {
    const double f = Hz(midi);
    Voice& v = Add(Voice::BellTone, Bell, start, 3.2);
    v.o1 = Osc(f, rate_);
    v.o2 = Osc(3.5 * f, rate_);
    v.d1 = Decay(0.9, rate_);
    v.d2 = Decay(0.35, rate_);
    v.vel = vel;
  }

  void BassNote(double start, double length, int midi, float vel) {
    const double f = Hz(midi);
    Voice& v = Add(Voice::BassTone, Bass, start, length + 0.25);
    v.o1 = Osc(f, rate_);
    v.o2 = Osc(2 * f, rate_);
    v.d1 = Decay(0.3, rate_);
    v.dt = 1.0 / rate_;
    v.length = length;
    v.vel = vel;
  }

  // A soft kick: a falling sine, its phase integrated so the sweep stays smooth.
  void Kick(double start, float vel) {
    Voice& v = Add(Voice::KickDrum, Drums, start, 0.5);
    v.dt = 1.0 / rate_;
    v.d1 = Decay(0.045, rate_);
    v.d2 = Decay(0.16, rate_);
    v.vel = vel;
  }

  // A hat: high-passed noise with a quick decay. The hats share one noise source in the order
  // they are written, so each takes the source as it stands and moves it past its own samples.
  void Hat(double start, float vel, Lcg& noise) {
    Voice& v = Add(Voice::HatNoise, Drums, start, 0.12);
    v.d1 = Decay(0.025, rate_);
    v.vel = vel;
    v.noise = noise;
    for (size_t i = v.from; i < v.to; ++i) noise.Next();
  }

 private:
  Voice& Add(Voice::Kind kind, int bus, double start, double length) {
    Voice v;
    v.kind = kind;
    v.bus = bus;
    v.from = static_cast<size_t>(std::max(0.0, start) * rate_);
    v.to = std::min(n_, v.from + static_cast<size_t>(length * rate_));
    voices_.push_back(v);
    return voices_.back();
  }
  int rate_;
  size_t n_;
  std::vector<Voice> voices_;
};

// The effects' coefficients at a rate.
float LowPassCoefficient(double cutoff, int rate) { return static_cast<float>(1.0 - std::exp(-TwoPi * cutoff / rate)); }
constexpr std::array<double, 4> CombMs{29.7, 37.1, 41.1, 43.7};
constexpr std::array<double, 2> AllPassMs{5.0, 1.7};
constexpr double FadeInSeconds = 1.5, FadeOutSeconds = 3.0;

// The whole track at once: every voice into full-length buses, then the buses through their
// effects into one mono track normalised to its peak.
class Mixer {
 public:
  Mixer(Score& score) : rate_(score.rate()), n_(score.size()) {
    for (auto& b : buses_) b.assign(n_, 0.0f);
    for (Voice& v : score.voices()) {
      auto& b = buses_[static_cast<size_t>(v.bus)];
      for (size_t i = v.from; i < v.to; ++i) b[i] += v.Next(sine_, warm_);
    }
  }

  std::vector<float> Finish(double beatSeconds) {
    LowPass(buses_[Pad], 1900);
    LowPass(buses_[Bass], 900);
    LowPass(buses_[Drums], 9000);
    std::vector<float> echoes(n_, 0.0f);
    for (size_t i = 0; i < n_; ++i) echoes[i] = buses_[Pluck][i] + 0.8f * buses_[Bell][i];
    Delay(echoes, beatSeconds * 0.75, 0.38f);
    std::vector<float> out(n_, 0.0f), send(n_, 0.0f);
    for (size_t i = 0; i < n_; ++i) {
      const float dry = 0.42f * buses_[Pad][i] + 0.30f * buses_[Pluck][i] + 0.24f * buses_[Bell][i] +
                        0.46f * buses_[Bass][i] + 0.40f * buses_[Drums][i] + 0.16f * echoes[i];
      out[i] = dry;
      send[i] = 0.35f * buses_[Pad][i] + 0.3f * buses_[Pluck][i] + 0.35f * buses_[Bell][i] + 0.05f * buses_[Drums][i];
    }
    Room(send);
    for (size_t i = 0; i < n_; ++i) out[i] += 0.3f * send[i];
    float peak = 1e-6f;
    for (float s : out) peak = std::max(peak, std::fabs(s));
    const float gain = 0.88f / peak;
    const size_t fadeIn = static_cast<size_t>(FadeInSeconds * rate_), fadeOut = static_cast<size_t>(FadeOutSeconds * rate_);
    for (size_t i = 0; i < n_; ++i) {
      float g = gain;
      if (i < fadeIn) g *= static_cast<float>(i) / static_cast<float>(fadeIn);
      if (i + fadeOut > n_) g *= static_cast<float>(n_ - i) / static_cast<float>(fadeOut);
      out[i] *= g;
    }
    return out;
  }

 private:
  void LowPass(std::vector<float>& s, double cutoff) const {
    const float a = LowPassCoefficient(cutoff, rate_);
    float y = 0;
    for (float& x : s) x = y += a * (x - y);
  }

  void Delay(std::vector<float>& s, double seconds, float feedback) const {
    const size_t d = std::max<size_t>(1, static_cast<size_t>(seconds * rate_));
    for (size_t i = d; i < s.size(); ++i) s[i] += feedback * s[i - d];
  }

  // Four parallel combs and two all-passes: a small, soft room.
  void Room(std::vector<float>& s) const {
    std::vector<float> wet(s.size(), 0.0f);
    for (double ms : CombMs) {
      const size_t d = static_cast<size_t>(ms * 0.001 * rate_);
      std::vector<float> line(d, 0.0f);
      float damp = 0;
      for (size_t i = 0; i < s.size(); ++i) {
        const float outv = line[i % d];
        damp = damp + 0.35f * (outv - damp);
        line[i % d] = s[i] + 0.8f * damp;
        wet[i] += 0.25f * outv;
      }
    }
    for (double ms : AllPassMs) {
      const size_t d = static_cast<size_t>(ms * 0.001 * rate_);
      std::vector<float> line(d, 0.0f);
      for (size_t i = 0; i < wet.size(); ++i) {
        const float delayed = line[i % d];
        const float in = wet[i];
        const float outv = delayed - 0.6f * in;
        line[i % d] = in + 0.6f * outv;
        wet[i] = outv;
      }
    }
    s.swap(wet);
  }

  const Table& sine_ = Sine();
  const Table& warm_ = Warm();
  int rate_;
  size_t n_;
  std::array<std::vector<float>, BusCount> buses_;
};

// A chord as its pad voicing and its bass root.
struct Chord {
  std::vector<int> pad;
  int bass;
};

struct Piece {
  std::string name;
  double bpm;
  int bars;
  std::vector<Chord> loop;     // one chord per bar, repeated
  std::vector<int> arpOrder;   // indices into the pad voicing, lifted an octave
  int arpSteps;                // notes per bar
  std::vector<int> scale;      // bell melody notes (midi)
  // Sections, in bars: where each layer plays.
  int arpFrom, arpTo, bassFrom, bassTo, drumsFrom, drumsTo, bellsFrom, bellsTo;
  bool kickOnEveryBeat;
  uint32_t seed;

  double Beat() const { return 60.0 / bpm; }
  double Seconds() const { return bars * 4 * Beat() + 3.0; }  // and a tail for the last chord
};

const std::vector<Piece>& Pieces() {
  static const std::vector<Piece> pieces = {
      // A slow A minor drift: pads and a gentle eighth-note arpeggio, hats in the middle.
      {"Music_Drift", 76, 20,
       {{{57, 60, 64}, 45}, {{53, 57, 60}, 41}, {{52, 55, 60}, 48}, {{55, 59, 62}, 43}},
       {0, 1, 2, 1, 2, 0, 1, 2}, 8, {69, 72, 74, 76, 79, 81},
       2, 18, 4, 18, 8, 16, 12, 20, false, 0x0d21f7u},
      // A brighter D dorian orbit: sixteenth arpeggios, a pulsing bass and soft four-beat drums.
      {"Music_Orbit", 100, 32,
       {{{62, 65, 69, 72}, 38}, {{58, 62, 65, 69}, 46}, {{60, 65, 69}, 41}, {{60, 64, 67}, 48}},
       {0, 2, 1, 3, 2, 0, 3, 1, 0, 2, 1, 3, 2, 3, 1, 2}, 16, {74, 77, 79, 81, 84, 86},
       2, 30, 4, 30, 8, 28, 16, 30, true, 0x0b17a5u},
      // An E minor lattice of bells over slow chords, a heartbeat kick and hats.
      {"Music_Lattice", 88, 24,
       {{{64, 67, 71}, 40}, {{60, 64, 67, 71}, 36}, {{62, 67, 71}, 43}, {{62, 66, 69}, 38}},
       {0, 1, 2, 1}, 4, {76, 79, 81, 83, 86, 88, 91},
       4, 20, 2, 22, 6, 20, 2, 22, false, 0x1a771cu},
  };
  return pieces;
}

// The arrangement: which notes play when.
Score Write(const Piece& p, int rate) {
  Score m(rate, p.Seconds());
  Lcg rng{p.seed};
  Lcg noise{p.seed ^ 0x9e3779b9u};
  const double beat = p.Beat(), bar = 4 * beat;
  int melody = static_cast<int>(p.scale.size() / 2);
  for (int b = 0; b < p.bars; ++b) {
    const Chord& c = p.loop[static_cast<size_t>(b) % p.loop.size()];
    const double t0 = b * bar;
    const bool last = b == p.bars - 1;
    for (int note : c.pad) m.PadNote(t0, bar + (last ? 1.0 : 0.15), note, 0.24f);
    if (b >= p.bassFrom && b < p.bassTo) {
      if (p.kickOnEveryBeat) {
        for (int e = 0; e < 8; ++e) m.BassNote(t0 + e * beat / 2, beat * 0.4, c.bass, e % 2 ? 0.55f : 0.8f);
      } else {
        m.BassNote(t0, bar * 0.55, c.bass, 0.8f);
        m.BassNote(t0 + bar * 0.625, bar * 0.3, c.bass + (b % 2 ? 7 : 12), 0.55f);
      }
    }
    if (b >= p.arpFrom && b < p.arpTo) {
      const double step = bar / p.arpSteps;
      for (int s = 0; s < p.arpSteps; ++s) {
        const int idx = p.arpOrder[static_cast<size_t>(s) % p.arpOrder.size()] % static_cast<int>(c.pad.size());
        const int note = c.pad[static_cast<size_t>(idx)] + 12;
        // Accent the beats; humanise the rest a little.
        const float vel = (s % (p.arpSteps / 4) == 0 ? 0.5f : 0.32f) * (0.85f + 0.3f * rng.Next());
        m.PluckNote(t0 + s * step + 0.004 * rng.Next(), note, vel, p.arpSteps >= 16 ? 0.16 : 0.3);
      }
    }
    if (b >= p.drumsFrom && b < p.drumsTo) {
      for (int q = 0; q < 4; ++q) {
        if (p.kickOnEveryBeat || q == 0 || (q == 2 && b % 2 == 1)) m.Kick(t0 + q * beat, q == 0 ? 0.85f : 0.6f);
        m.Hat(t0 + q * beat + beat / 2, 0.55f + 0.2f * rng.Next(), noise);
        if (p.kickOnEveryBeat) m.Hat(t0 + q * beat + beat * 0.75, 0.25f, noise);
      }
    }
    if (b >= p.bellsFrom && b < p.bellsTo) {
      // A slow random walk over the scale, with rests, two notes a bar at most.
      for (int h = 0; h < 4; h += 2) {
        if (rng.Next() < 0.35f) continue;
        melody = std::clamp(melody + rng.Pick(5) - 2, 0, static_cast<int>(p.scale.size()) - 1);
        m.BellNote(t0 + h * beat + (rng.Next() < 0.3f ? beat : 0), p.scale[static_cast<size_t>(melody)],
                   0.22f + 0.1f * rng.Next());
      }
    }
  }
  return m;
}

std::vector<float> Render(const Piece& p, int rate) {
  Score score = Write(p, rate);
  return Mixer(score).Finish(p.Beat());
}

// The mix as it plays: the voices of a score that sound in each block, the buses through the
// same effects sample by sample (their delay lines carried from block to block), the gain of the
// whole track known beforehand.
class Playing {
 public:
  static constexpr size_t Block = 1024;

  Playing(const Piece& p, int rate) : score_(Write(p, rate)), rate_(rate), n_(score_.size()) {
    const auto& v = score_.voices();
    order_.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i) order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(), [&v](size_t a, size_t b) { return v[a].from < v[b].from; });
    lowPass_ = {LowPassCoefficient(1900, rate), LowPassCoefficient(900, rate), LowPassCoefficient(9000, rate)};
    echo_.assign(std::max<size_t>(1, static_cast<size_t>(p.Beat() * 0.75 * rate)), 0.0f);
    for (size_t k = 0; k < CombMs.size(); ++k) comb_[k].assign(static_cast<size_t>(CombMs[k] * 0.001 * rate), 0.0f);
    for (size_t k = 0; k < AllPassMs.size(); ++k) allPass_[k].assign(static_cast<size_t>(AllPassMs[k] * 0.001 * rate), 0.0f);
    fadeIn_ = static_cast<size_t>(FadeInSeconds * rate);
    fadeOut_ = static_cast<size_t>(FadeOutSeconds * rate);
    for (auto& b : bus_) b.assign(Block, 0.0f);
  }
  size_t size() const { return n_; }
  size_t position() const { return pos_; }
  // Without a gain the samples come out unscaled and unfaded (to find the track's peak).
  void SetGain(float gain) {
    gain_ = gain;
    scaled_ = true;
  }

  size_t Read(float* out, size_t count) {
    size_t done = 0;
    while (done < count && pos_ < n_) {
      const size_t m = std::min({count - done, n_ - pos_, Block});
      Mix(out + done, m);
      done += m;
      pos_ += m;
    }
    return done;
  }

 private:
  void Mix(float* out, size_t m) {
    auto& voices = score_.voices();
    const size_t end = pos_ + m;
    while (next_ < order_.size() && voices[order_[next_]].from < end) {
      const size_t id = order_[next_++];
      if (voices[id].from >= voices[id].to) continue;
      // Kept in the order the notes were written: the buses add them up in that order.
      active_.insert(std::upper_bound(active_.begin(), active_.end(), id), id);
    }
    for (auto& b : bus_) std::fill(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(m), 0.0f);
    for (size_t id : active_) {
      Voice& v = voices[id];
      float* b = bus_[static_cast<size_t>(v.bus)].data();
      const size_t lo = std::max(v.from, pos_), hi = std::min(v.to, end);
      if (lo < hi) v.AddTo(b + (lo - pos_), hi - lo, sine_, warm_);
    }
    active_.erase(std::remove_if(active_.begin(), active_.end(), [&](size_t id) { return voices[id].to <= end; }),
                  active_.end());

    Effects(out, m);
  }

  // The buses through their effects into `out`. Each effect runs over the whole block before the
  // next (none needs a later effect's sample), and the delay lines are worked in stretches that do
  // not wrap: so what runs on from sample to sample (the filters, the combs' damping) stays in
  // short loops, and the rest is independent per sample and vectorises. Each sample's float
  // operations are those of the whole-track render, in the same order.
  void Effects(float* out, size_t m) {
    float* pad = bus_[Pad].data();
    float* pluck = bus_[Pluck].data();
    float* bell = bus_[Bell].data();
    float* bass = bus_[Bass].data();
    float* drums = bus_[Drums].data();
    float* echo = echoed_.data();
    float* wet = wet_.data();
    for (size_t k = 0; k < m;) {
      size_t len = m - k;
      for (size_t c = 0; c < comb_.size(); ++c) len = std::min(len, comb_[c].size() - combAt_[c]);
      static_assert(CombMs.size() == 4);
      std::array<float*, 4> lines;
      for (size_t c = 0; c < comb_.size(); ++c) lines[c] = comb_[c].data() + combAt_[c];
      Serial(pad + k, bass + k, drums + k, pluck + k, bell + k, wet + k, lines, len);
      for (size_t c = 0; c < comb_.size(); ++c) combAt_[c] = (combAt_[c] + len) % comb_[c].size();
      k += len;
    }
    for (size_t k = 0; k < m;) {
      const size_t len = std::min(m - k, echo_.size() - echoAt_);
      // The line holds last lap's echoes once the track has played a lap of it.
      Echo(echo_.data() + echoAt_, pluck + k, bell + k, echo + k, len, pos_ + k >= echo_.size());
      echoAt_ = (echoAt_ + len) % echo_.size();
      k += len;
    }
    Dry(out, pad, pluck, bell, bass, drums, echo, m);
    for (size_t a = 0; a < allPass_.size(); ++a)
      for (size_t k = 0; k < m;) {
        const size_t len = std::min(m - k, allPass_[a].size() - allPassAt_[a]);
        AllPass(allPass_[a].data() + allPassAt_[a], wet + k, len);
        allPassAt_[a] = (allPassAt_[a] + len) % allPass_[a].size();
        k += len;
      }
    const size_t end = pos_ + m;
    if (!scaled_) {
      for (size_t k = 0; k < m; ++k) out[k] += 0.3f * wet[k];
    } else if (pos_ >= fadeIn_ && end - 1 + fadeOut_ <= n_) {
      const float g = gain_;
      for (size_t k = 0; k < m; ++k) out[k] = (out[k] + 0.3f * wet[k]) * g;
    } else {
      for (size_t k = 0; k < m; ++k) {
        const size_t i = pos_ + k;
        float g = gain_;
        if (i < fadeIn_) g *= static_cast<float>(i) / static_cast<float>(fadeIn_);
        if (i + fadeOut_ > n_) g *= static_cast<float>(n_ - i) / static_cast<float>(fadeOut_);
        out[k] = (out[k] + 0.3f * wet[k]) * g;
      }
    }
  }

  // The plucks and bells into the tempo delay, for a stretch of the line that does not wrap.
  static void Echo(float* __restrict line, const float* __restrict pluck, const float* __restrict bell,
                   float* __restrict echo, size_t len, bool fed) {
    if (fed) {
      for (size_t k = 0; k < len; ++k) line[k] = echo[k] = pluck[k] + 0.8f * bell[k] + 0.38f * line[k];
    } else {
      for (size_t k = 0; k < len; ++k) line[k] = echo[k] = pluck[k] + 0.8f * bell[k];
    }
  }

  static void Dry(float* __restrict out, const float* __restrict pad, const float* __restrict pluck,
                  const float* __restrict bell, const float* __restrict bass, const float* __restrict drums,
                  const float* __restrict echo, size_t m) {
    for (size_t k = 0; k < m; ++k)
      out[k] = 0.42f * pad[k] + 0.30f * pluck[k] + 0.24f * bell[k] + 0.46f * bass[k] + 0.40f * drums[k] + 0.16f * echo[k];
  }

  // What runs on from sample to sample, in one loop so that the chains overlap: the three
  // low-passes (in place), and the four parallel combs with damped feedback fed from the room's
  // send, for a stretch where none of their lines wraps.
  void Serial(float* __restrict pad, float* __restrict bass, float* __restrict drums, const float* __restrict pluck,
              const float* __restrict bell, float* __restrict wet, const std::array<float*, 4>& lines, size_t len) {
    float* __restrict c0 = lines[0];
    float* __restrict c1 = lines[1];
    float* __restrict c2 = lines[2];
    float* __restrict c3 = lines[3];
    float l0 = lp_[0], l1 = lp_[1], l2 = lp_[2];
    const float a0 = lowPass_[0], a1 = lowPass_[1], a2 = lowPass_[2];
    float d0 = damp_[0], d1 = damp_[1], d2 = damp_[2], d3 = damp_[3];
    for (size_t k = 0; k < len; ++k) {
      const float p = pad[k] = l0 += a0 * (pad[k] - l0);
      bass[k] = l1 += a1 * (bass[k] - l1);
      const float d = drums[k] = l2 += a2 * (drums[k] - l2);
      const float send = 0.35f * p + 0.3f * pluck[k] + 0.35f * bell[k] + 0.05f * d;
      const float o0 = c0[k], o1 = c1[k], o2 = c2[k], o3 = c3[k];
      d0 = d0 + 0.35f * (o0 - d0);
      d1 = d1 + 0.35f * (o1 - d1);
      d2 = d2 + 0.35f * (o2 - d2);
      d3 = d3 + 0.35f * (o3 - d3);
      c0[k] = send + 0.8f * d0;
      c1[k] = send + 0.8f * d1;
      c2[k] = send + 0.8f * d2;
      c3[k] = send + 0.8f * d3;
      float w = 0.0f;
      w += 0.25f * o0;
      w += 0.25f * o1;
      w += 0.25f * o2;
      w += 0.25f * o3;
      wet[k] = w;
    }
    lp_ = {l0, l1, l2};
    damp_ = {d0, d1, d2, d3};
  }

  // An all-pass over a stretch of its line that does not wrap, in place.
  static void AllPass(float* __restrict line, float* __restrict wet, size_t len) {
    for (size_t k = 0; k < len; ++k) {
      const float delayed = line[k];
      const float in = wet[k];
      const float outv = delayed - 0.6f * in;
      line[k] = in + 0.6f * outv;
      wet[k] = outv;
    }
  }

  Score score_;
  int rate_;
  size_t n_;
  size_t pos_ = 0, next_ = 0;
  std::vector<size_t> order_, active_;
  std::array<std::vector<float>, BusCount> bus_;
  std::vector<float> echoed_ = std::vector<float>(Block), wet_ = std::vector<float>(Block);
  std::array<float, 3> lowPass_{}, lp_{};
  std::vector<float> echo_;
  std::array<std::vector<float>, CombMs.size()> comb_;
  std::array<float, CombMs.size()> damp_{};
  std::array<std::vector<float>, AllPassMs.size()> allPass_;
  size_t echoAt_ = 0;
  std::array<size_t, CombMs.size()> combAt_{};
  std::array<size_t, AllPassMs.size()> allPassAt_{};
  size_t fadeIn_ = 0, fadeOut_ = 0;
  float gain_ = 1;
  bool scaled_ = false;
  const Table& sine_ = Sine();
  const Table& warm_ = Warm();
};

// The loudest sample of a track before its gain, found by playing it through once.
float Peak(const Piece& p, int rate) {
  Playing raw(p, rate);
  std::vector<float> block(Playing::Block);
  float peak = 1e-6f;
  for (size_t n; (n = raw.Read(block.data(), block.size())) > 0;)
    for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(block[i]));
  return peak;
}

// The peaks at the game's rate, worked out once so that nothing is played through at start (a
// test checks them against the whole-track render).
float KnownPeak(const Piece& p, int rate) {
  if (rate != SampleRate) return Peak(p, rate);
  if (p.name == "Music_Drift") return DriftPeak;
  if (p.name == "Music_Orbit") return OrbitPeak;
  if (p.name == "Music_Lattice") return LatticePeak;
  return Peak(p, rate);
}

}  // namespace

struct Stream::State {
  Playing playing;
  State(const Piece& p, int rate) : playing(p, rate) {}
};

Stream::Stream(std::unique_ptr<State> s) : s_(std::move(s)) {}
Stream::~Stream() = default;

std::unique_ptr<Stream> Stream::Open(const std::string& name, int sampleRate) {
  if (sampleRate <= 0) return nullptr;
  for (const Piece& p : Pieces())
    if (p.name == name) {
      auto state = std::make_unique<State>(p, sampleRate);
      state->playing.SetGain(0.88f / KnownPeak(p, sampleRate));
      return std::unique_ptr<Stream>(new Stream(std::move(state)));
    }
  return nullptr;
}

size_t Stream::Read(float* out, size_t count) { return s_->playing.Read(out, count); }
size_t Stream::Position() const { return s_->playing.position(); }
size_t Stream::Length() const { return s_->playing.size(); }

float RawPeak(const std::string& name, int sampleRate) {
  for (const Piece& p : Pieces())
    if (p.name == name) return Peak(p, sampleRate);
  return 0;
}

const std::vector<TrackInfo>& Tracks() {
  static const std::vector<TrackInfo> tracks = [] {
    std::vector<TrackInfo> t;
    for (const Piece& p : Pieces()) t.push_back({p.name, static_cast<float>(p.Seconds())});
    return t;
  }();
  return tracks;
}

std::string ClipPath(const std::string& name) { return std::string("AudioFX") + '\\' + name; }

std::vector<float> Synthesize(const std::string& name, int sampleRate) {
  if (sampleRate <= 0) return {};
  for (const Piece& p : Pieces())
    if (p.name == name) return Render(p, sampleRate);
  return {};
}

const TrackInfo* TrackForClip(const std::string& path) {
  for (const TrackInfo& t : Tracks())
    if (ClipPath(t.name) == path) return &t;
  return nullptr;
}

void RegisterMusic(engine::Resources& resources) {
  for (const Piece& p : Pieces()) {
    engine::AudioClip clip;
    clip.path = ClipPath(p.name);
    // Calm music has little above 8 kHz: half the effects' rate halves the work.
    clip.sampleRate = SampleRate;
    clip.duration = static_cast<float>(p.Seconds());
    resources.AddClip(std::move(clip));
  }
}

}  // namespace music
