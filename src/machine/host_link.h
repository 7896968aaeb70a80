// What the emulated PC needs from the host that runs it: the keys a person (or a key script)
// types, how long to idle while the program waits for one, and a moment at every frame in which
// a host that plays in real time keeps the PC in step with the wall clock.
#pragma once

#include <cstdint>

#include "machine/keyboard.h"

namespace machine {

enum class KeyRead { Poll, Wait };

// One look of the program at the keyboard buffer: a poll or a wait, at now_ns, after `polls`
// polls of the run, this one included. The main loop polls once a pass, so during a run the
// count is the number of the pass whose key read it is.
struct KeyLook {
  KeyRead read;
  std::uint64_t now_ns;
  std::uint64_t polls;
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Called before every look at the keyboard buffer: the host types the keys that have
  // arrived by then.
  virtual void DeliverKeys(Keyboard& keyboard, const KeyLook& look) = 0;
  // A key wait found the buffer empty at now_ns: the virtual time until which the PC idles
  // before it looks again.
  virtual std::uint64_t IdleUntil(std::uint64_t now_ns) = 0;
};

class Pacer {
 public:
  virtual ~Pacer() = default;
  // The frame whose active display starts at frame_start_ns has been shown and its sound handed
  // on; the PC goes on when this returns.
  virtual void Pace(std::uint64_t frame_start_ns) = 0;
};

}  // namespace machine
