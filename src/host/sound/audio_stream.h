// An audio stream at the host rate: the chip's 49716 Hz output through a streaming resampler
// (libsoxr, high quality), handed to every output that carries sound. The run has one for its
// recordings, and an interactive run one more for the sound a person hears (Resampling).
#pragma once

#include <soxr.h>

#include <cstdint>
#include <span>
#include <vector>

#include "machine/fm_chip.h"

namespace host {

// Takes the stream at the host rate, mono 16-bit, block after block.
class HostAudioSink {
 public:
  virtual ~HostAudioSink() = default;
  virtual void HostAudio(std::span<const std::int16_t> samples) = 0;
};

// The resampler's filter works through its input in blocks, and gives out nothing of a block
// until all of it is in. The recordings' blocks are 2048 samples: the sound comes out 16.4 ms
// at a time, up to 18.5 ms after it went in. Live, the same filter works in blocks half as long
// (6.1 ms, at most 8.3 ms after): its output is the recordings' but for one step in about one
// sample in 5000 (100 dB below the sound, under the 16-bit floor), and a key is heard about
// 8 ms sooner.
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
  void HandOn(const std::int16_t* samples, std::size_t count);

  std::uint32_t rate_;
  soxr_t resampler_ = nullptr;
  std::vector<std::int16_t> resampled_;
  std::vector<HostAudioSink*> sinks_;
  std::uint64_t samples_out_ = 0;
};

}  // namespace host
