// Music synthesis: notes are rendered one by one into instrument buses (table oscillators, a few
// partials, exponential envelopes), the buses get a low-pass, a tempo delay and a small
// Schroeder room, and the mix is normalised with a fade at each end.
#include "presentation/music_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace music {

namespace {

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
  static float Look(const Table& t, uint32_t p) {
    const uint32_t i = p >> (32 - TableBits);
    const float frac = static_cast<float>(p & ((1u << (32 - TableBits)) - 1)) * (1.0f / (1u << (32 - TableBits)));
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

class Mixer {
 public:
  enum Bus { Pad, Pluck, Bell, Bass, Drums, BusCount };

  Mixer(int rate, double seconds) : rate_(rate), n_(static_cast<size_t>(seconds * rate)) {
    for (auto& b : buses_) b.assign(n_, 0.0f);
  }
  int rate() const { return rate_; }

  // A held chord tone: two detuned table oscillators with a slow swell and a long release.
  void PadNote(double start, double length, int midi, float vel) {
    const double f = Hz(midi);
    const double attack = 1.4, release = 1.8;
    Osc a(f * 0.9965, rate_), b(f * 1.0035, rate_, 0.25);
    // A linear swell and release, stepped by additions.
    const int rise = static_cast<int>(attack * rate_), hold = static_cast<int>(length * rate_);
    const float up = 1.0f / static_cast<float>(rise), down = 1.0f / static_cast<float>(release * rate_);
    float env = 0;
    int n = 0;
    const float level = vel * 0.5f;
    Render(Pad, start, length + release, [&] {
      if (n < rise) env = std::min(1.0f, env + up);
      if (n > hold) env = std::max(0.0f, env - down);
      ++n;
      return env * level * (a.Next(warm_) + b.Next(warm_));
    });
  }

  // A plucked tone: bright at the start, its upper partials fading first.
  void PluckNote(double start, int midi, float vel, double decay) {
    const double f = Hz(midi);
    Osc o1(f, rate_), o2(2 * f, rate_), o3(3 * f, rate_);
    Decay env(decay, rate_), bright(decay * 0.35, rate_);
    const int attack = std::max(1, static_cast<int>(0.003 * rate_));
    int n = 0;
    Render(Pluck, start, decay * 5, [&] {
      const float rise = n < attack ? static_cast<float>(n++) / static_cast<float>(attack) : 1.0f;
      const float br = bright.Next();
      const float v = o1.Next(sine_) + 0.45f * br * o2.Next(sine_) + 0.2f * br * br * o3.Next(sine_);
      return rise * env.Next() * vel * v;
    });
  }

  // A bell: a sine whose phase is bent by an inharmonic partner that dies away.
  void BellNote(double start, int midi, float vel) {
    const double f = Hz(midi);
    Osc carrier(f, rate_), mod(3.5 * f, rate_);
    Decay env(0.9, rate_), index(0.35, rate_);
    Render(Bell, start, 3.2, [&] {
      const double bend = 1.3 * index.Next() * mod.Next(sine_) / TwoPi * 2;
      return env.Next() * vel * carrier.NextBent(sine_, bend);
    });
  }

  void BassNote(double start, double length, int midi, float vel) {
    const double f = Hz(midi);
    Osc o1(f, rate_), o2(2 * f, rate_);
    Decay punch(0.3, rate_);
    const double dt = 1.0 / rate_;
    double t = 0;
    Render(Bass, start, length + 0.25, [&] {
      double env = std::min(1.0, t / 0.02);
      if (t > length) env *= std::max(0.0, 1.0 - (t - length) / 0.25);
      t += dt;
      env *= 0.75 + 0.25 * punch.Next();
      return static_cast<float>(env) * vel * (o1.Next(sine_) + 0.18f * o2.Next(sine_));
    });
  }

  // A soft kick: a falling sine, its phase integrated so the sweep stays smooth.
  void Kick(double start, float vel) {
    double phase = 0;
    const double dt = 1.0 / rate_;
    Decay sweep(0.045, rate_), env(0.16, rate_);
    Render(Drums, start, 0.5, [&] {
      phase += (42 + 70 * sweep.Next()) * dt;
      return env.Next() * vel * sine_(phase);
    });
  }

  // A hat: high-passed noise with a quick decay.
  void Hat(double start, float vel, Lcg& noise) {
    float last = 0;
    Decay env(0.025, rate_);
    Render(Drums, start, 0.12, [&] {
      const float x = noise.Next() * 2 - 1;
      const float hp = x - last;
      last = x;
      return env.Next() * vel * 0.22f * hp;
    });
  }

  // Buses through their effects into one normalised mono track.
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
    const size_t fadeIn = static_cast<size_t>(1.5 * rate_), fadeOut = static_cast<size_t>(3.0 * rate_);
    for (size_t i = 0; i < n_; ++i) {
      float g = gain;
      if (i < fadeIn) g *= static_cast<float>(i) / static_cast<float>(fadeIn);
      if (i + fadeOut > n_) g *= static_cast<float>(n_ - i) / static_cast<float>(fadeOut);
      out[i] *= g;
    }
    return out;
  }

 private:
  template <class F>
  void Render(Bus bus, double start, double length, F voice) {
    const size_t from = static_cast<size_t>(std::max(0.0, start) * rate_);
    const size_t to = std::min(n_, from + static_cast<size_t>(length * rate_));
    auto& b = buses_[bus];
    for (size_t i = from; i < to; ++i) b[i] += voice();
  }

  void LowPass(std::vector<float>& s, double cutoff) const {
    const float a = static_cast<float>(1.0 - std::exp(-TwoPi * cutoff / rate_));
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
    for (double ms : {29.7, 37.1, 41.1, 43.7}) {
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
    for (double ms : {5.0, 1.7}) {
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

std::vector<float> Render(const Piece& p, int rate) {
  Mixer m(rate, p.Seconds());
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
  return m.Finish(beat);
}

}  // namespace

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

void RegisterMusic(engine::Resources& resources, bool withSamples) {
  for (const Piece& p : Pieces()) {
    engine::AudioClip clip;
    clip.path = ClipPath(p.name);
    // Calm music has little above 8 kHz: half the effects' rate halves the start-up work.
    clip.sampleRate = SampleRate;
    clip.duration = static_cast<float>(p.Seconds());
    if (withSamples) {
      clip.samples = Render(p, clip.sampleRate);
      clip.duration = static_cast<float>(clip.samples.size()) / static_cast<float>(clip.sampleRate);
    }
    resources.AddClip(std::move(clip));
  }
}

}  // namespace music
