#include "machine/fm_chip.h"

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
  core_->Render(pending_.data() + start, count);
  coupling_.Filter(std::span(pending_).subspan(start));
  rendered_ = sample;
}

void FmChip::PortWritten(std::uint16_t port, std::uint8_t value) {
  if (port == opl2::kAddressPort) {
    selected_ = value;
    return;
  }
  const std::uint64_t now_ns = clock_.now_ns();
  RenderUntil(SampleAt(now_ns, kOplSampleRate));
  registers_[selected_] = value;
  core_->Write(selected_, value);
  for (FmWriteObserver* observer : write_observers_) {
    observer->RegisterWritten(now_ns, selected_, value);
  }
}

std::uint8_t FmChip::PortRead(std::uint16_t) {
  return kIdleStatus;
}

void FmChip::DeliverAudio(std::uint64_t until_ns) {
  RenderUntil(SampleAt(until_ns, kOplSampleRate));
  if (pending_.empty()) {
    return;
  }
  for (AudioObserver* observer : audio_observers_) {
    observer->AudioRendered(pending_);
  }
  pending_.clear();
}

}  // namespace machine
