#include "host/audio_device/audio_device.h"

#include <fmt/format.h>

#include <cstdlib>

#include "host/audio_device/pulse_audio_device.h"
#include "host/audio_device/sdl_audio_device.h"

namespace host {
namespace {

// How the sound leaves: SDL's own PipeWire driver, a PulseAudio server's stream through its
// client library, or whichever driver SDL chooses.
enum class AudioBackend { kSdlPipeWire, kPulseAudio, kSdl };

// PipeWire is asked first: its PulseAudio stand-in answers a PulseAudio client too, and keeps
// a longer buffer for it than SDL's PipeWire driver gets, which delays every key's sound
// (docs/performance.md has the figures).
AudioBackend ChosenBackend() {
  // Set but empty, as SDL takes it, it names no driver.
  if (const char* driver = std::getenv("SDL_AUDIODRIVER"); driver != nullptr && *driver != 0) {
    return AudioBackend::kSdl;
  }
  if (SdlAudioDevice::DriverStarts(SdlAudioDevice::kPipeWire)) {
    return AudioBackend::kSdlPipeWire;
  }
  if (PulseAudioDevice::ServerAnswers()) {
    return AudioBackend::kPulseAudio;
  }
  return AudioBackend::kSdl;
}

}  // namespace

std::uint32_t SamplesOf(std::uint32_t duration_us, std::uint32_t rate) {
  return static_cast<std::uint32_t>((std::uint64_t{rate} * duration_us + 500'000) / 1'000'000);
}

std::string NoDeviceLine(std::string_view why) {
  return fmt::format("no audio device ({}): running silent", why);
}

void AudioDevice::ApplyVolume(std::span<std::int16_t> block) const {
  if (const int volume = volume_percent_; volume != 100) {
    for (std::int16_t& level : block) {
      level = static_cast<std::int16_t>(level * volume / 100);
    }
  }
}

std::vector<std::string> AudioDeviceNames() {
  switch (ChosenBackend()) {
    case AudioBackend::kSdlPipeWire:
      return SdlAudioDevice::Names(SdlAudioDevice::kPipeWire);
    case AudioBackend::kPulseAudio:
      return PulseAudioDevice::Names();
    case AudioBackend::kSdl:
      break;
  }
  return SdlAudioDevice::Names(nullptr);
}

std::variant<std::unique_ptr<AudioDevice>, std::string> OpenAudioDevice(std::uint32_t rate,
                                                                        const std::string& name,
                                                                        int volume_percent) {
  switch (ChosenBackend()) {
    case AudioBackend::kSdlPipeWire:
      return SdlAudioDevice::Open(rate, name, volume_percent, SdlAudioDevice::kPipeWire);
    case AudioBackend::kPulseAudio:
      return PulseAudioDevice::Open(rate, name, volume_percent);
    case AudioBackend::kSdl:
      break;
  }
  return SdlAudioDevice::Open(rate, name, volume_percent, nullptr);
}

}  // namespace host
