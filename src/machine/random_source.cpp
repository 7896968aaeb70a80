#include "machine/random_source.h"

namespace machine {

double RandomSource::Next() {
  state_ += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  constexpr double kTwoToMinus31 = 1.0 / 2147483648.0;
  return static_cast<double>(z >> 33) * kTwoToMinus31;
}

}  // namespace machine
