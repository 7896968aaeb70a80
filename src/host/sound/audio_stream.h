// An audio stream at the host rate: the chip's 49716 Hz output through a streaming resampler
// (libsoxr, high quality), handed to every output that carries sound. The run has one for its
// recordings, and an interactive run one more for the sound a person hears (Resampling).
#pragma once

#include <soxr.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/sound/short_resampler.h"
#include "machine/fm_chip.h"

namespace host {

// Takes the stream at the host rate, mono 16-bit, block after block.
class HostAudioSink {
 public:
  virtual ~HostAudioSink() = default;
  virtual void HostAudio(std::span<const std::int16_t> samples) = 0;
};

// The recordings' resampler (libsoxr's high-quality filter) works through its input in blocks
// of 2048 samples and gives out nothing of a block until all of it is in: the sound comes out
// 16.4 ms at a time, up to 18.5 ms after it went in. Live, a short filter of our own
// (short_resampler.h) gives out each sample 0.64 ms after the input it needs, which is what
// lets the device keep less queued for the same delay.
enum class Resampling { kRecorded, kLive };

class AudioStream final : public machine::AudioObserver {
 public:
  explicit AudioStream(std::uint32_t host_rate, Resampling resampling = Resampling::kRecorded);
  ~AudioStream();
  AudioStream(const AudioStream&) = delete;
  AudioStream& operator=(const AudioStream&) = delete;

  void AddSink(HostAudioSink& sink) { sinks_.push_back(&sink); }
  void AudioRendered(std::span<const std::int16_t> samples) override;
  // Drains the resampler and brings the stream to its exact length for a run that ended at
  // end_ns: every host sample complete by then.
  void Finish(std::uint64_t end_ns);

  std::uint64_t samples_out() const { return samples_out_; }

 private:
  // The resampled samples to every sink, counted.
  void SendToSinks(const std::int16_t* samples, std::size_t count);

  std::uint32_t rate_;
  soxr_t resampler_ = nullptr;             // the recordings'
  std::unique_ptr<ShortResampler> short_;  // or the live stream's
  std::vector<std::int16_t> resampled_;
  std::vector<HostAudioSink*> sinks_;
  std::uint64_t samples_out_ = 0;
};

}  // namespace host
