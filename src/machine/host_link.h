// What the emulated PC needs from the host that runs it: the keys a person (or a key script)
// types, and how long to idle while the program waits for one.
#pragma once

#include <cstdint>

#include "machine/keyboard.h"

namespace machine {

enum class KeyRead { Poll, Wait };

class HostLink {
 public:
  virtual ~HostLink() = default;
  // Called before every look at the keyboard buffer: the host types the keys that have
  // arrived by now_ns.
  virtual void DeliverKeys(Keyboard& keyboard, std::uint64_t now_ns, KeyRead read) = 0;
  // A key wait found the buffer empty at now_ns: the virtual time until which the PC idles
  // before it looks again.
  virtual std::uint64_t IdleUntil(std::uint64_t now_ns) = 0;
};

}  // namespace machine
