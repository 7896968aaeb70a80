#include "host/audio_device/audio_device.h"

#include <SDL.h>
#include <fmt/format.h>

#include "host/platform/captured_errors.h"
#include "host/platform/messages.h"

namespace host {
namespace {

constexpr int kDeviceBufferSamples = 512;

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::Open(std::uint32_t rate) {
  // SDL tries the sound servers and ALSA in turn, and ALSA says on standard error what it
  // could not find; fmnoise says once whether there is sound.
  bool started = false;
  SDL_AudioDeviceID device = 0;
  CaptureStandardError([&] {
    started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (started) {
      SDL_AudioSpec want{};
      want.freq = static_cast<int>(rate);
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = kDeviceBufferSamples;
      SDL_AudioSpec have{};
      device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
  });
  if (!started) {
    Say(fmt::format("no audio device ({}): running silent", SDL_GetError()));
    return nullptr;
  }
  if (device == 0) {
    Say(fmt::format("no audio device ({}): running silent", SDL_GetError()));
    return nullptr;
  }
  return std::make_unique<AudioDevice>(device);
}

AudioDevice::~AudioDevice() {
  SDL_CloseAudioDevice(id_);
}

void AudioDevice::Queue(std::span<const std::int16_t> samples) {
  SDL_QueueAudio(id_, samples.data(), static_cast<Uint32>(samples.size_bytes()));
}

std::uint64_t AudioDevice::queued_samples() const {
  return SDL_GetQueuedAudioSize(id_) / sizeof(std::int16_t);
}

void AudioDevice::Start() {
  SDL_PauseAudioDevice(id_, 0);
}

}  // namespace host
