// The PC's pseudo-random source: one sequence from a fixed start state, the same in every run.
//
// Source: Steele, Lea and Flood, "Fast Splittable Pseudorandom Number Generators" (2014), for
// SplitMix64 (documented). The generator and its start state are chosen, not the PC's: the
// program needs only one fixed sequence of draws in [0, 1).
#pragma once

#include <cstdint>

namespace machine {

class RandomSource {
 public:
  // Advances the sequence by one step and gives its new value: a multiple of 2^-31 in [0, 1).
  double Next();

 private:
  // SplitMix64: a 64-bit state stepped by a Weyl constant, its output mixed; the top 31 bits of
  // the output make the value, so it never reaches 1.
  std::uint64_t state_ = 0x2545F4914F6CDD1Dull;
};

}  // namespace machine
