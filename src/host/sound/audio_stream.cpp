#include "host/sound/audio_stream.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace host {
namespace {

constexpr std::size_t kResampleBlock = 4096;

}  // namespace

AudioStream::AudioStream(std::uint32_t host_rate, Resampling resampling) : rate_(host_rate) {
  if (resampling == Resampling::kLive) {
    short_ = std::make_unique<ShortResampler>(machine::kOplSampleRate, host_rate);
    return;
  }
  soxr_error_t error = nullptr;
  // 16-bit out, rounded and clipped by the resampler, without dither: the same every run.
  soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  io.flags |= SOXR_NO_DITHER;
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);  // one thread: the same every run
  resampler_ = soxr_create(static_cast<double>(machine::kOplSampleRate), host_rate, 1, &error, &io,
                           &quality, &runtime);
  if (error != nullptr) {
    throw std::runtime_error(std::string("the resampler cannot start: ") + error);
  }
  resampled_.resize(kResampleBlock);
}

AudioStream::~AudioStream() {
  if (resampler_ != nullptr) {
    soxr_delete(resampler_);
  }
}

void AudioStream::SendToSinks(const std::int16_t* samples, std::size_t count) {
  if (count == 0) {
    return;  // the resampler took the samples and has nothing ready yet
  }
  samples_out_ += count;
  for (HostAudioSink* sink : sinks_) {
    sink->HostAudio({samples, count});
  }
}

void AudioStream::AudioRendered(std::span<const std::int16_t> samples) {
  if (short_) {
    resampled_.clear();
    short_->Process(samples, resampled_);
    SendToSinks(resampled_.data(), resampled_.size());
    return;
  }
  const std::int16_t* in = samples.data();
  std::size_t left = samples.size();
  while (left > 0) {
    std::size_t taken = 0;
    std::size_t made = 0;
    soxr_process(resampler_, in, left, &taken, resampled_.data(), resampled_.size(), &made);
    SendToSinks(resampled_.data(), made);
    in += taken;
    left -= taken;
    if (taken == 0 && made == 0) {
      break;
    }
  }
}

void AudioStream::Finish(std::uint64_t end_ns) {
  const std::uint64_t length = machine::SampleAt(end_ns, rate_);
  if (short_) {
    resampled_.clear();
    short_->Drain(resampled_);
    SendToSinks(resampled_.data(), std::min<std::uint64_t>(
                                       resampled_.size(), length - std::min(length, samples_out_)));
  }
  resampled_.resize(kResampleBlock);
  while (resampler_ != nullptr) {
    std::size_t made = 0;
    soxr_process(resampler_, nullptr, 0, nullptr, resampled_.data(), resampled_.size(), &made);
    const std::uint64_t wanted = length - std::min(length, samples_out_);
    if (made == 0 || wanted == 0) {
      break;
    }
    SendToSinks(resampled_.data(), std::min<std::uint64_t>(made, wanted));
  }
  // The chip's samples end at the last one complete by the end; the resampler may give a sample
  // or so less than the stream's length, which is made up with zeros.
  std::fill(resampled_.begin(), resampled_.end(), 0);
  while (samples_out_ < length) {
    SendToSinks(resampled_.data(),
                std::min<std::uint64_t>(resampled_.size(), length - samples_out_));
  }
}

}  // namespace host
