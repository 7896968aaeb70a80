// The BIOS keyboard buffer, as INT 16h delivers it.
//
// Each typed key is a word: the character code and the key's scan code. Keys without a
// character (arrows, function keys, Home, Ins, ...) carry character code 0. The BIOS keeps
// them in a 16-word ring whose one free slot tells full from empty, so 15 keys fit; a key typed
// into a full buffer is dropped (a real BIOS beeps).
//
// Source: IBM, "Personal Computer AT Technical Reference", its BIOS listing (the buffer at
// 0040:001E, its 16 words and the beep: documented).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace machine {

struct BiosKey {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  bool operator==(const BiosKey&) const = default;
};

class Keyboard {
 public:
  static constexpr int kCapacity = 15;

  // Types a key; false when the buffer was full and the key is lost.
  bool Type(BiosKey key);
  // Takes the oldest waiting key.
  std::optional<BiosKey> Take();
  bool empty() const { return count_ == 0; }
  int count() const { return count_; }

 private:
  std::array<BiosKey, kCapacity> ring_{};
  int head_ = 0;
  int count_ = 0;
};

}  // namespace machine
