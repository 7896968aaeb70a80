#include "machine/fm_chip.h"

#include <algorithm>

#include "machine/still_registers.h"

namespace machine {

FmChip::FmChip(const VirtualClock& clock, std::unique_ptr<OplCore> core)
    : clock_(clock), core_(std::move(core)), coupling_(kOplSampleRate) {}

void FmChip::RenderUntil(std::uint64_t sample) {
  if (sample <= rendered_) {
    return;
  }
  const std::size_t count = sample - rendered_;
  const std::size_t start = pending_.size();
  pending_.resize(start + count);
  const std::span<std::int16_t> samples = std::span(pending_).subspan(start);
  if (steady_samples_ >= kSteadySamples && Still()) {
    std::fill(samples.begin(), samples.end(), steady_level_);
    skipped_ += count;
  } else {
    core_->Render(samples.data(), count);
    for (const std::int16_t level : samples) {
      steady_samples_ = level == steady_level_ ? steady_samples_ + 1 : 1;
      steady_level_ = level;
    }
  }
  coupling_.Filter(samples);
  rendered_ = sample;
}

bool FmChip::Still() {
  if (!still_) {
    still_ = RegistersHoldOutputStill(registers_);
  }
  return *still_;
}

void FmChip::CatchUp() {
  std::array<std::int16_t, 512> discarded;
  while (skipped_ > 0) {
    const std::size_t count = std::min<std::uint64_t>(skipped_, discarded.size());
    core_->Render(discarded.data(), count);
    skipped_ -= count;
  }
}

void FmChip::PortWritten(std::uint16_t port, std::uint8_t value) {
  if (port == opl2::kAddressPort) {
    selected_ = value;
    return;
  }
  const std::uint64_t now_ns = clock_.now_ns();
  RenderUntil(SampleAt(now_ns, kOplSampleRate));
  if (pending_.size() >= kLargestPendingSamples) {
    DeliverPending();
  }
  CatchUp();
  registers_[selected_] = value;
  core_->Write(selected_, value);
  still_.reset();
  steady_samples_ = 0;
  for (FmWriteObserver* observer : write_observers_) {
    observer->RegisterWritten(now_ns, selected_, value);
  }
}

std::uint8_t FmChip::PortRead(std::uint16_t) {
  return kIdleStatus;
}

void FmChip::DeliverAudio(std::uint64_t until_ns) {
  RenderUntil(SampleAt(until_ns, kOplSampleRate));
  if (!pending_.empty()) {
    DeliverPending();
  }
}

void FmChip::DeliverPending() {
  for (AudioObserver* observer : audio_observers_) {
    observer->AudioRendered(pending_);
  }
  pending_.clear();
}

}  // namespace machine
