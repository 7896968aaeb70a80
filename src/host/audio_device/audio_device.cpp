#include "host/audio_device/audio_device.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>

#include "host/platform/captured_errors.h"
#include "host/platform/messages.h"

namespace host {
namespace {

// The device's block, 4 ms (192 samples at 48 kHz): the sound of a key waits behind what is
// queued and the block being played, so the block is short, and long enough that the device's
// thread wakes no more than 250 times a second.
constexpr std::uint32_t kBlockUs = 4000;

std::uint32_t BlockSamples(std::uint32_t rate) {
  return static_cast<std::uint32_t>((std::uint64_t{rate} * kBlockUs + 500'000) / 1'000'000);
}

// SDL's sound output, its driver chosen as SDL chooses it unless a PipeWire server runs: then
// SDL's own PipeWire driver, not the PulseAudio protocol of PipeWire's stand-in, which keeps a
// longer buffer (a key heard 40 ms after it is typed instead of 20, by bench/latency) and
// wakes the server more often for it. SDL_AUDIODRIVER, when set, stands over this choice.
bool StartAudio() {
  bool started = false;
  // SDL tries the sound servers and ALSA in turn, and ALSA says on standard error what it
  // could not find; fmnoise says once whether there is sound.
  CaptureStandardError([&] {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire");
    started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!started) {
      started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
  });
  return started;
}

void SDLCALL TakeBlock(void* device, Uint8* stream, int bytes) {
  static_cast<AudioDevice*>(device)->Take(
      {reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(bytes) / 2});
}

}  // namespace

std::vector<std::string> AudioDeviceNames() {
  std::vector<std::string> names;
  if (StartAudio()) {
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
      if (const char* name = SDL_GetAudioDeviceName(i, 0)) {
        names.emplace_back(name);
      }
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  return names;
}

std::variant<std::unique_ptr<AudioDevice>, std::string> AudioDevice::Open(std::uint32_t rate,
                                                                          const std::string& name,
                                                                          int volume_percent) {
  std::unique_ptr<AudioDevice> device(new AudioDevice());
  device->volume_percent_ = volume_percent;
  const bool started = StartAudio();
  if (started) {
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(BlockSamples(rate));
    want.callback = TakeBlock;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    CaptureStandardError([&] {
      device->id_ = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have, 0);
    });
    device->rate_ = static_cast<std::uint32_t>(have.freq);
  }
  if (!started || device->id_ == 0) {
    return fmt::format("no audio device ({}): running silent", SDL_GetError());
  }
  return device;
}

AudioDevice::~AudioDevice() {
  // Closing waits for the callback to return: nothing takes from the queue after it.
  SDL_CloseAudioDevice(id_);
}

void AudioDevice::Queue(std::span<const std::int16_t> samples) {
  const std::lock_guard lock(mutex_);
  queue_.insert(queue_.end(), samples.begin(), samples.end());
}

void AudioDevice::WaitUntilQueuedAtMost(std::uint64_t samples) {
  std::unique_lock lock(mutex_);
  wanted_ = samples;
  taken_.wait(lock, [&] { return released_ || queue_.size() <= samples; });
  wanted_.reset();
}

void AudioDevice::Release() {
  {
    const std::lock_guard lock(mutex_);
    released_ = true;
  }
  taken_.notify_all();
}

void AudioDevice::Start() {
  SDL_PauseAudioDevice(id_, 0);
}

void AudioDevice::Take(std::span<std::int16_t> block) {
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    const std::size_t count = std::min(block.size(), queue_.size());
    std::copy_n(queue_.begin(), count, block.begin());
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(count), block.end(), 0);
    if (const int volume = volume_percent_; volume != 100) {
      for (std::int16_t& level : block.first(count)) {
        level = static_cast<std::int16_t>(level * volume / 100);
      }
    }
    // The writer is woken only when what it waits for has come: not at every block.
    wake = wanted_ && queue_.size() <= *wanted_;
  }
  if (wake) {
    taken_.notify_one();
  }
}

}  // namespace host
