#include "host/audio_device/pulse_audio_device.h"

#include <fmt/format.h>
#include <pulse/pulseaudio.h>

#include <thread>

namespace host {
namespace {

// How much of the stream the server plays between two wake-ups: 10 ms is 100 wake-ups a
// second, where a buffer of a few milliseconds wakes the server about a thousand times.
constexpr std::uint32_t kPeriodUs = 10000;
// How long before the server plays its next period the PC starts to make it: the PC sleeps
// from the server's ask until then, so that the period holds the keys typed in the meantime
// (a key's sound waits for the period being played and this, not a whole period more). It
// covers the making of a period (under 1 ms) and the PC's waking late on a loaded machine,
// the least lead that never left the sink dry there (docs/performance.md).
constexpr std::uint32_t kLeadUs = 7000;
// The least the server asks for at a time. Its rule for a stream that does not have it adjust
// the latency: the sink may play the buffer less twice this at once, which leaves the period.
// The sink plays a period at a time, so it asks once a period whatever this is; what is left
// in the buffer when it has played (twice this) is what a key's sound waits behind.
constexpr std::uint32_t kLeastAskUs = 250;

std::uint32_t BytesOf(std::uint32_t duration_us, std::uint32_t rate) {
  return SamplesOf(duration_us, rate) * sizeof(std::int16_t);
}

}  // namespace

// A connection to the server: the library's main loop, run by whoever waits on it, and its
// context, ready.
class PulseConnection {
 public:
  // None when no server answers.
  static std::unique_ptr<PulseConnection> Connect() {
    std::unique_ptr<PulseConnection> connection(new PulseConnection());
    pa_context* context = connection->context;
    // A server is not started for fmnoise where none runs: SDL's choice plays then.
    if (context == nullptr ||
        pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      return nullptr;
    }
    for (;;) {
      const pa_context_state_t state = pa_context_get_state(context);
      if (state == PA_CONTEXT_READY) {
        return connection;
      }
      if (!PA_CONTEXT_IS_GOOD(state) || !connection->Wait()) {
        return nullptr;
      }
    }
  }

  ~PulseConnection() {
    if (context != nullptr) {
      pa_context_disconnect(context);
      pa_context_unref(context);
    }
    if (loop != nullptr) {
      pa_mainloop_free(loop);
    }
  }
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  // Runs the main loop until something happens (the server's word, or Wake), or at most
  // timeout_us when one is given: false when the loop can no longer run.
  bool Wait(std::optional<std::chrono::microseconds> timeout = std::nullopt) {
    return pa_mainloop_prepare(loop, timeout ? static_cast<int>(timeout->count()) : -1) >= 0 &&
           pa_mainloop_poll(loop) >= 0 && pa_mainloop_dispatch(loop) >= 0;
  }
  // Ends a Wait, from any thread.
  void Wake() { pa_mainloop_wakeup(loop); }

  // The sinks, by name and description, in the server's order.
  std::vector<std::pair<std::string, std::string>> Sinks() {
    std::vector<std::pair<std::string, std::string>> sinks;
    pa_operation* operation = pa_context_get_sink_info_list(
        context,
        [](pa_context*, const pa_sink_info* sink, int last, void* data) {
          if (last == 0 && sink != nullptr) {
            static_cast<decltype(sinks)*>(data)->emplace_back(
                sink->name, sink->description ? sink->description : "");
          }
        },
        &sinks);
    if (operation != nullptr) {
      while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING && Wait()) {
      }
      pa_operation_unref(operation);
    }
    return sinks;
  }

  std::string Error() const { return pa_strerror(pa_context_errno(context)); }

  pa_mainloop* const loop = pa_mainloop_new();
  pa_context* const context = loop ? pa_context_new(pa_mainloop_get_api(loop), "fmnoise") : nullptr;

 private:
  PulseConnection() = default;
};

bool PulseAudioDevice::ServerAnswers() {
  return PulseConnection::Connect() != nullptr;
}

std::vector<std::string> PulseAudioDevice::Names() {
  std::vector<std::string> names;
  if (auto connection = PulseConnection::Connect()) {
    for (auto& [name, description] : connection->Sinks()) {
      names.push_back(std::move(description));
    }
  }
  return names;
}

std::variant<std::unique_ptr<AudioDevice>, std::string> PulseAudioDevice::Open(
    std::uint32_t rate, const std::string& name, int volume_percent) {
  auto connection = PulseConnection::Connect();
  if (!connection) {
    return NoDeviceLine("the PulseAudio server went away");
  }
  std::optional<std::string> sink;
  if (!name.empty()) {
    for (auto& [sink_name, description] : connection->Sinks()) {
      if (description == name) {
        sink = sink_name;
        break;
      }
    }
    if (!sink) {
      return NoDeviceLine(fmt::format("'{}' is gone", name));
    }
  }
  std::unique_ptr<PulseAudioDevice> device(
      new PulseAudioDevice(rate, volume_percent, std::move(connection)));
  PulseConnection& server = *device->connection_;
  const pa_sample_spec spec{PA_SAMPLE_S16NE, rate, 1};
  device->stream_ = pa_stream_new(server.context, "fmnoise", &spec, nullptr);
  if (device->stream_ == nullptr) {
    return NoDeviceLine(server.Error());
  }
  pa_buffer_attr buffer{};
  buffer.maxlength = static_cast<std::uint32_t>(-1);
  buffer.tlength = BytesOf(kPeriodUs + 2 * kLeastAskUs, rate);
  buffer.prebuf = static_cast<std::uint32_t>(-1);  // the whole buffer, before it plays
  buffer.minreq = BytesOf(kLeastAskUs, rate);
  buffer.fragsize = static_cast<std::uint32_t>(-1);
  if (pa_stream_connect_playback(device->stream_, sink ? sink->c_str() : nullptr, &buffer,
                                 PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
    return NoDeviceLine(server.Error());
  }
  for (;;) {
    const pa_stream_state_t state = pa_stream_get_state(device->stream_);
    if (state == PA_STREAM_READY) {
      return device;
    }
    if (!PA_STREAM_IS_GOOD(state) || !server.Wait()) {
      return NoDeviceLine(server.Error());
    }
  }
}

PulseAudioDevice::PulseAudioDevice(std::uint32_t rate, int volume_percent,
                                   std::unique_ptr<PulseConnection> connection)
    : AudioDevice(rate, volume_percent), connection_(std::move(connection)) {}

PulseAudioDevice::~PulseAudioDevice() {
  if (stream_ != nullptr) {
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }
}

void PulseAudioDevice::Play(std::span<const std::int16_t> samples) {
  if (lost_at_) {
    PaceLost(samples.size());
    return;
  }
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  // The PC hands its sound on a millisecond at a time: until it has made what the server last
  // asked for, the library is not asked again (each call of it asks the system for the
  // process's number, to see whether it was forked).
  if (pending_.size() < asked_) {
    return;
  }
  while (!released_) {
    const std::size_t asked = pa_stream_writable_size(stream_) / sizeof(std::int16_t);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)) || asked == static_cast<std::size_t>(-1)) {
      lost_at_ = std::chrono::steady_clock::now();
      pending_.clear();
      return;
    }
    if (asked > 0) {
      const auto now = std::chrono::steady_clock::now();
      if (playing_ && !due_) {
        due_ = now + std::chrono::microseconds(kPeriodUs - kLeadUs);
      }
      if (due_ && now < *due_) {
        if (!connection_->Wait(std::chrono::ceil<std::chrono::microseconds>(*due_ - now))) {
          lost_at_ = now;
          return;
        }
        continue;
      }
      if (pending_.size() < asked) {
        asked_ = asked;
        return;  // the PC makes more
      }
      ApplyVolume({pending_.data(), asked});
      pa_stream_write(stream_, pending_.data(), asked * sizeof(std::int16_t), nullptr, 0,
                      PA_SEEK_RELATIVE);
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(asked));
      asked_ = 0;
      due_.reset();
      playing_ = true;  // from the second ask on, the server asks as it plays
    }
    // Sends what was written, then waits for the server's next ask (or the stream's end).
    if (!connection_->Wait()) {
      lost_at_ = std::chrono::steady_clock::now();
      return;
    }
  }
}

void PulseAudioDevice::PaceLost(std::size_t samples) {
  if (released_) {
    return;
  }
  samples_since_lost_ += samples;
  std::this_thread::sleep_until(
      *lost_at_ + std::chrono::microseconds(samples_since_lost_ * 1'000'000 / rate()));
}

void PulseAudioDevice::Release() {
  released_ = true;
  connection_->Wake();
}

}  // namespace host
