#include "machine/keyboard.h"

namespace machine {

bool Keyboard::Type(BiosKey key) {
  if (count_ == kCapacity) {
    return false;
  }
  ring_[(head_ + count_) % kCapacity] = key;
  ++count_;
  return true;
}

std::optional<BiosKey> Keyboard::Take() {
  if (count_ == 0) {
    return std::nullopt;
  }
  const BiosKey key = ring_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return key;
}

}  // namespace machine
