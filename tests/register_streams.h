// Streams of register writes for the FM chip's cores, each write at the sample it lands on:
// random ones, to hold two cores side by side, and a dense piece of music for their speed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "machine/opl_core.h"

namespace testing_support {

struct ChipWrite {
  std::uint64_t sample;  // the core has made this many samples when the write reaches it
  std::uint8_t reg;
  std::uint8_t value;
};

struct RegisterStream {
  std::vector<ChipWrite> writes;  // in time order
  std::uint64_t samples = 0;      // how long it plays
};

// The core's output for the stream. With `pieces`, each stretch between two writes is
// rendered in pieces of random lengths, as the FM chip asks for them; else in one call.
inline std::vector<std::int16_t> Play(machine::OplCore& core, const RegisterStream& stream,
                                      std::mt19937_64* pieces = nullptr) {
  std::vector<std::int16_t> out(stream.samples);
  std::uint64_t made = 0;
  const auto render_until = [&](std::uint64_t sample) {
    while (made < sample) {
      std::uint64_t count = sample - made;
      if (pieces != nullptr) {
        count = std::min<std::uint64_t>(count, 1 + (*pieces)() % 700);
      }
      core.Render(out.data() + made, count);
      made += count;
    }
  };
  for (const ChipWrite& write : stream.writes) {
    render_until(write.sample);
    core.Write(write.reg, write.value);
  }
  render_until(stream.samples);
  return out;
}

namespace stream_detail {

class Composer {
 public:
  explicit Composer(std::uint64_t seed) : random_(seed) {}

  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(random_() % n); }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(random_()); }
  // A write at `now`, within the stream's length.
  void Write(std::uint8_t reg, std::uint8_t value) {
    if (now < stream.samples) {
      stream.writes.push_back({now, reg, value});
    }
  }

  // An operator's registers, given as "+op" offset, likely to be heard.
  void Instrument(std::uint8_t op) {
    Write(0x20 + op, Byte());
    Write(0x40 + op, static_cast<std::uint8_t>(Below(4) << 6 | Below(40)));
    Write(0x60 + op, static_cast<std::uint8_t>((8 + Below(8)) << 4 | Below(16)));
    Write(0x80 + op, Byte());
    Write(0xE0 + op, static_cast<std::uint8_t>(Below(4)));
  }
  void Voice(int voice) {
    Instrument(static_cast<std::uint8_t>(voice % 3 + 8 * (voice / 3)));
    Instrument(static_cast<std::uint8_t>(voice % 3 + 8 * (voice / 3) + 3));
    Write(static_cast<std::uint8_t>(0xC0 + voice), Byte());
  }
  void Note(int voice, bool key_on) {
    Write(static_cast<std::uint8_t>(0xA0 + voice), Byte());
    Write(static_cast<std::uint8_t>(0xB0 + voice),
          static_cast<std::uint8_t>((key_on ? 0x20 : 0) | Below(32)));
  }
  // The voice brought to rest: released fast, its phases left where they were, and either its
  // pitch set to 0 or kept (its phases running on unheard, but for the sign of a sine).
  void Rest(int voice) {
    const auto modulator = static_cast<std::uint8_t>(voice % 3 + 8 * (voice / 3));
    for (const std::uint8_t op : {modulator, static_cast<std::uint8_t>(modulator + 3)}) {
      Write(static_cast<std::uint8_t>(0x80 + op), static_cast<std::uint8_t>(Byte() | 0x0F));
      Write(static_cast<std::uint8_t>(0xE0 + op), static_cast<std::uint8_t>(Below(4)));
    }
    if (Below(2) != 0) {
      Write(static_cast<std::uint8_t>(0xB0 + voice), 0);
      Write(static_cast<std::uint8_t>(0xA0 + voice), 0);
    } else {
      Write(static_cast<std::uint8_t>(0xB0 + voice), static_cast<std::uint8_t>(Below(32)));
    }
  }
  std::uint8_t AnyOperatorOffset() { return static_cast<std::uint8_t>(Below(6) + 8 * Below(3)); }

  std::mt19937_64 random_;
  RegisterStream stream;
  std::uint64_t now = 0;
};

}  // namespace stream_detail

// Random writes of every kind for `samples`: any register with any value, instruments that
// sound, notes and key-on storms, voices brought to rest, rhythm mode with its drums, waveforms,
// feedback, the depths, CSM and the timers; at gaps from none (a burst) to many thousands of
// samples, and once a burst longer than the chip's queue of writes.
inline RegisterStream RandomRegisterStream(std::uint64_t seed, std::uint64_t samples) {
  stream_detail::Composer c(seed);
  c.stream.samples = samples;
  for (int voice = 0; voice < 9; ++voice) {
    c.Voice(voice);
    c.Note(voice, true);
  }
  const std::uint64_t long_burst_at = c.Below(static_cast<std::uint32_t>(samples));
  bool long_burst_done = false;
  for (;;) {
    const std::uint32_t gap_kind = c.Below(10);
    c.now += gap_kind < 3   ? 0
             : gap_kind < 6 ? 1 + c.Below(4)
             : gap_kind < 9 ? c.Below(400)
                            : c.Below(20000);
    if (c.now >= samples) {
      break;
    }
    if (!long_burst_done && c.now >= long_burst_at) {
      long_burst_done = true;
      for (int i = 0; i < 1500; ++i) {
        c.Write(static_cast<std::uint8_t>(0x20 + c.Below(0xE0)), c.Byte());
      }
    }
    switch (c.Below(17)) {
      case 0:
      case 1:
      case 2:
        c.Write(c.Byte(), c.Byte());
        break;
      case 3:
        c.Voice(static_cast<int>(c.Below(9)));
        break;
      case 4:
      case 5:
      case 6:
        c.Note(static_cast<int>(c.Below(9)), c.Below(3) != 0);
        break;
      case 7:  // a storm of key-ons and key-offs, a few samples apart
        for (int i = 0, voice = static_cast<int>(c.Below(9)); i < 40; ++i) {
          c.Write(static_cast<std::uint8_t>(0xB0 + voice),
                  static_cast<std::uint8_t>((i % 2 != 0 ? 0x20 : 0) | c.Below(32)));
          c.now += c.Below(3);
        }
        break;
      case 8:
      case 9:  // rhythm mode, the drums and the depths
        c.Write(0xBD, static_cast<std::uint8_t>(c.Below(4) != 0 ? 0x20 | c.Byte() : c.Byte()));
        break;
      case 10:
        c.Write(static_cast<std::uint8_t>(0xE0 + c.AnyOperatorOffset()), c.Byte());
        break;
      case 11:
        c.Write(static_cast<std::uint8_t>(0xC0 + c.Below(9)), c.Byte());
        break;
      case 12:  // the test register, timers and their control, CSM and note select
        c.Write(static_cast<std::uint8_t>(1 + c.Below(8)), c.Byte());
        break;
      case 13:
        c.Write(static_cast<std::uint8_t>(0x20 + c.AnyOperatorOffset()), c.Byte());
        break;
      case 14:
        c.Write(static_cast<std::uint8_t>(0x40 + c.AnyOperatorOffset()), c.Byte());
        break;
      case 15:
        c.Rest(static_cast<int>(c.Below(9)));
        break;
      default:
        c.Write(static_cast<std::uint8_t>((c.Below(2) != 0 ? 0x60 : 0x80) + c.AnyOperatorOffset()),
                c.Byte());
        break;
    }
  }
  return c.stream;
}

// Music with everything playing: the six melodic voices hold and change their notes, voices 6
// to 8 their drums' pitches, and the five drums of rhythm mode beat in sixteenths.
inline RegisterStream DenseMusicStream(std::uint64_t samples) {
  stream_detail::Composer c(/*seed=*/1989);
  c.stream.samples = samples;
  const std::uint8_t melodic[][2][5] = {
      // 20, 40, 60, 80, E0 of the modulator, then of the carrier
      {{0x21, 0x1A, 0xF4, 0x53, 0x00}, {0x21, 0x00, 0xF2, 0x54, 0x00}},
      {{0xE2, 0x12, 0xD3, 0x35, 0x01}, {0x61, 0x03, 0xC5, 0x46, 0x00}},
      {{0x31, 0x22, 0xA2, 0x27, 0x02}, {0x32, 0x02, 0xB4, 0x18, 0x03}},
  };
  for (int voice = 0; voice < 9; ++voice) {
    const auto& patch = melodic[voice % 3];
    for (int op = 0; op < 2; ++op) {
      const auto offset = static_cast<std::uint8_t>(voice % 3 + 8 * (voice / 3) + 3 * op);
      constexpr std::uint8_t kFields[] = {0x20, 0x40, 0x60, 0x80, 0xE0};
      for (int field = 0; field < 5; ++field) {
        c.Write(static_cast<std::uint8_t>(kFields[field] + offset), patch[op][field]);
      }
    }
    c.Write(static_cast<std::uint8_t>(0xC0 + voice), static_cast<std::uint8_t>(voice % 2 * 6 + 1));
  }
  constexpr std::uint64_t kSixteenth = 49716 / 8;
  for (std::uint64_t beat = 0; beat * kSixteenth < samples; ++beat) {
    c.now = beat * kSixteenth;
    for (int voice = 0; voice < 6; ++voice) {
      if ((beat + voice) % 4 == 0) {
        c.Note(voice, false);
        c.Note(voice, true);
      }
    }
    for (int voice = 6; voice < 9; ++voice) {
      c.Write(static_cast<std::uint8_t>(0xA0 + voice), c.Byte());
      c.Write(static_cast<std::uint8_t>(0xB0 + voice),
              static_cast<std::uint8_t>(0x08 | c.Below(4)));
    }
    c.Write(0xBD, 0xE0);  // rhythm mode, deep tremolo and vibrato, every drum off ...
    c.Write(0xBD, static_cast<std::uint8_t>(0xE0 | (1 + c.Below(31))));  // ... and some hit
  }
  return c.stream;
}

// The dense music with a write at every sample besides: BD's depths turned over (rhythm mode
// kept) and voices' F-numbers in turn. The chip takes a write every two samples, so its queue
// fills and stays full, each new write landing the oldest at once.
inline RegisterStream WriteEverySampleStream(std::uint64_t samples) {
  const RegisterStream music = DenseMusicStream(samples);
  RegisterStream stream;
  stream.samples = samples;
  auto next = music.writes.begin();
  for (std::uint64_t sample = 0; sample < samples; ++sample) {
    for (; next != music.writes.end() && next->sample <= sample; ++next) {
      stream.writes.push_back(*next);
    }
    if (sample % 2 != 0) {
      stream.writes.push_back(
          {sample, 0xBD, static_cast<std::uint8_t>(sample % 4 == 1 ? 0xFF : 0x3F)});
    } else {
      stream.writes.push_back({sample, static_cast<std::uint8_t>(0xA0 + sample % 9),
                               static_cast<std::uint8_t>(sample)});
    }
  }
  return stream;
}

}  // namespace testing_support
