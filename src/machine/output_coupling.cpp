#include "machine/output_coupling.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace machine {
namespace {

constexpr double kCornerHz = 10;

}  // namespace

OutputCoupling::OutputCoupling(double sample_rate)
    : pole_(std::exp(-2 * std::numbers::pi * kCornerHz / sample_rate)) {}

void OutputCoupling::Filter(std::span<std::int16_t> samples) {
  for (std::int16_t& sample : samples) {
    const double in = sample;
    last_out_ = in - last_in_ + pole_ * last_out_;
    last_in_ = in;
    sample = static_cast<std::int16_t>(std::clamp(std::nearbyint(last_out_), -32768.0, 32767.0));
  }
}

}  // namespace machine
