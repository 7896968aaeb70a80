#include "host/audio_device/audio_device.h"

#include <fmt/format.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "host/audio_device/pulse_audio_device.h"
#include "host/audio_device/sdl_audio_device.h"

namespace host {
namespace {

// How the sound leaves: SDL's own PipeWire driver, a PulseAudio server's stream through its
// client library, or whichever driver SDL chooses.
enum class AudioBackend {
  kSdlPipeWire,
  kPulseAudio,
  kSilentPulseAudio,  // a PulseAudio server that does not answer: SDL's would wait on it too
  kSdl,
};

// The driver SDL_AUDIODRIVER names, if it names one: set but empty, as SDL takes it, it names
// none.
const char* DriverSetting() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  return driver != nullptr && *driver != 0 ? driver : nullptr;
}

// PipeWire is asked first: its PulseAudio stand-in answers a PulseAudio client too, and keeps
// a longer buffer for it than SDL's PipeWire driver gets, which delays every key's sound
// (docs/performance.md has the figures).
AudioBackend ChosenBackend(AudioClock::time_point deadline) {
  if (DriverSetting() != nullptr) {
    return AudioBackend::kSdl;
  }
  if (SdlAudioDevice::DriverStarts(SdlAudioDevice::kPipeWire)) {
    return AudioBackend::kSdlPipeWire;
  }
  switch (PulseAudioDevice::Look(deadline)) {
    case PulseAudioDevice::Server::kAnswers:
      return AudioBackend::kPulseAudio;
    case PulseAudioDevice::Server::kSilent:
      return AudioBackend::kSilentPulseAudio;
    case PulseAudioDevice::Server::kNone:
      break;
  }
  return AudioBackend::kSdl;
}

std::atomic<int> g_library_calls = 0;

// Runs `call` on a thread of its own and waits for it at most `longest`: nothing when it has
// not come back by then, and it is left to finish, or not, on its own.
template <typename Result>
std::optional<Result> Within(std::chrono::milliseconds longest, std::function<Result()> call) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Result> result;
  };
  auto shared = std::make_shared<Shared>();
  std::thread([shared, call = std::move(call)] {
    std::optional<Result> result;
    {
      const SoundLibraryCall counted;
      result = call();
      SdlAudioDevice::ThreadEnds();
    }
    const std::lock_guard lock(shared->mutex);
    shared->result = std::move(result);
    shared->done.notify_all();
  }).detach();
  std::unique_lock lock(shared->mutex);
  shared->done.wait_for(lock, longest, [&] { return shared->result.has_value(); });
  return std::move(shared->result);
}

AudioDeviceList ListNow(AudioClock::time_point deadline) {
  AudioDeviceList list;
  const auto none = [&list](const std::string& why) { list.none = "no audio devices: " + why; };
  switch (ChosenBackend(deadline)) {
    case AudioBackend::kSdlPipeWire:
      list.names = SdlAudioDevice::Names(SdlAudioDevice::kPipeWire).names;
      none("the PipeWire server has none");
      return list;
    case AudioBackend::kPulseAudio:
      if (auto names = PulseAudioDevice::Names(deadline)) {
        list.names = std::move(*names);
        none("the PulseAudio server has no sinks");
        return list;
      }
      [[fallthrough]];
    case AudioBackend::kSilentPulseAudio:
      list.answered = false;
      none(NoAnswerReason());
      return list;
    case AudioBackend::kSdl:
      break;
  }
  const char* setting = DriverSetting();
  SdlAudioDevice::Listing sdl = SdlAudioDevice::Names(setting);
  list.names = std::move(sdl.names);
  if (setting != nullptr) {
    none(sdl.driver.empty() ? fmt::format("SDL's {} driver (SDL_AUDIODRIVER) does not start ({})",
                                          setting, sdl.error)
                            : fmt::format("SDL's {} driver (SDL_AUDIODRIVER) has none", setting));
  } else {
    none(fmt::format("no sound server answers (neither PipeWire nor PulseAudio), and {}",
                     sdl.driver.empty() ? fmt::format("no driver of SDL's starts ({})", sdl.error)
                                        : fmt::format("SDL's {} driver has none", sdl.driver)));
  }
  return list;
}

}  // namespace

std::uint32_t SamplesOf(std::uint32_t duration_us, std::uint32_t rate) {
  return static_cast<std::uint32_t>((std::uint64_t{rate} * duration_us + 500'000) / 1'000'000);
}

NoAudioDevice Unopened(std::string_view why) {
  return {fmt::format("no audio device ({}): running silent", why)};
}

NoAudioDevice Unanswered() {
  return {Unopened(NoAnswerReason()).line, false};
}

std::string NoAnswerReason() {
  return fmt::format("the sound server did not answer in {} s",
                     std::chrono::duration<double>(kLongestStart).count());
}

void AudioDevice::ApplyVolume(std::span<std::int16_t> block) const {
  if (const int volume = volume_percent_; volume != 100) {
    for (std::int16_t& level : block) {
      level = static_cast<std::int16_t>(level * volume / 100);
    }
  }
}

AudioDeviceList ListAudioDevices() {
  auto listed = Within<AudioDeviceList>(kLongestStart,
                                        [] { return ListNow(AudioClock::now() + kLongestStart); });
  if (!listed) {
    return {{}, "no audio devices: " + NoAnswerReason(), false};
  }
  return std::move(*listed);
}

OpenedDevice OpenAudioDevice(std::uint32_t rate, const std::string& name, int volume_percent) {
  const auto deadline = AudioClock::now() + kLongestStart;
  switch (ChosenBackend(deadline)) {
    case AudioBackend::kSdlPipeWire:
      return SdlAudioDevice::Open(rate, name, volume_percent, SdlAudioDevice::kPipeWire);
    case AudioBackend::kPulseAudio:
      return PulseAudioDevice::Open(rate, name, volume_percent, deadline);
    case AudioBackend::kSilentPulseAudio:
      return Unanswered();
    case AudioBackend::kSdl:
      break;
  }
  return SdlAudioDevice::Open(rate, name, volume_percent, nullptr);
}

bool SoundLibraryHeld() {
  return g_library_calls.load() > 0;
}

SoundLibraryCall::SoundLibraryCall() {
  ++g_library_calls;
}

SoundLibraryCall::~SoundLibraryCall() {
  --g_library_calls;
}

}  // namespace host
