// The sound card's output stage: the chip's DAC reaches the jack through a coupling capacitor,
// which lets no direct current through. An operator held at a fixed phase (frequency number 0,
// or an envelope frozen by release rate 0, as after the program's silencing) makes a constant
// level; through the capacitor it fades to silence instead of staying as an offset.
//
// Modelled as a first-order high-pass at 10 Hz, below anything the chip plays (the corner is
// chosen, not measured on a card).
#pragma once

#include <cstdint>
#include <span>

namespace machine {

class OutputCoupling {
 public:
  explicit OutputCoupling(double sample_rate);

  void Filter(std::span<std::int16_t> samples);

 private:
  double pole_;
  double last_in_ = 0;
  double last_out_ = 0;
};

}  // namespace machine
