// The device's stream of a run, for bench/latency to find it in what was heard: the chip's
// sound at its own rate (mono 16-bit samples on standard input, as a headless run at
// --rate 49716 records them) through the live stream's resampler to 48 kHz, on standard output.
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "host/sound/audio_stream.h"

namespace {

struct ToStandardOutput final : host::HostAudioSink {
  void HostAudio(std::span<const std::int16_t> samples) override {
    std::fwrite(samples.data(), sizeof samples[0], samples.size(), stdout);
  }
};

}  // namespace

int main() {
  ToStandardOutput out;
  host::AudioStream live(48000, host::Resampling::kLive);
  live.AddSink(out);
  std::vector<std::int16_t> chip(4096);
  std::size_t count = 0;
  while ((count = std::fread(chip.data(), sizeof chip[0], chip.size(), stdin)) > 0) {
    live.AudioRendered(std::span(chip).first(count));
  }
  return 0;
}
