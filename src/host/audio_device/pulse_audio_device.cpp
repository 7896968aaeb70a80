#include "host/audio_device/pulse_audio_device.h"

#include <fmt/format.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <climits>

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

// A property list of the library's, freed with it.
struct Properties {
  Properties() : list(pa_proplist_new()) {}
  ~Properties() { pa_proplist_free(list); }
  Properties(const Properties&) = delete;
  Properties& operator=(const Properties&) = delete;
  Properties& Set(const char* key, const char* value) {
    pa_proplist_sets(list, key, value);
    return *this;
  }
  pa_proplist* const list;
};

}  // namespace

// A connection to the server: the library's main loop, run by whoever waits on it, and its
// context, ready. The context carries the application's name and icon, which the server gives
// each of its streams.
class PulseConnection {
 public:
  using Server = PulseAudioDevice::Server;

  static std::variant<std::unique_ptr<PulseConnection>, Server> Connect(
      AudioClock::time_point deadline) {
    std::unique_ptr<PulseConnection> connection(new PulseConnection());
    pa_context* context = connection->context_;
    // A server is not started for fmnoise where none runs: SDL's choice plays then.
    if (context == nullptr ||
        pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      return Server::kNone;
    }
    for (;;) {
      const pa_context_state_t state = pa_context_get_state(context);
      if (state == PA_CONTEXT_READY) {
        return connection;
      }
      if (!PA_CONTEXT_IS_GOOD(state)) {
        return Server::kNone;
      }
      if (AudioClock::now() >= deadline) {
        return Server::kSilent;
      }
      if (!connection->Wait(deadline)) {
        return Server::kNone;
      }
    }
  }

  ~PulseConnection() {
    if (context_ != nullptr) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_ != nullptr) {
      pa_mainloop_free(loop_);
    }
  }
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  // Runs the main loop until something happens (the server's word, or Wake), or until `until`
  // has come: false when the loop can no longer run.
  bool Wait(AudioClock::time_point until) {
    const auto left = std::chrono::ceil<std::chrono::microseconds>(until - AudioClock::now());
    const int timeout_us = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT_MAX));
    return pa_mainloop_prepare(loop_, timeout_us) >= 0 && pa_mainloop_poll(loop_) >= 0 &&
           pa_mainloop_dispatch(loop_) >= 0;
  }
  // Ends a Wait, from any thread.
  void Wake() { pa_mainloop_wakeup(loop_); }

  // The sinks, by name and description, in the server's order; none when the server does not
  // give them by the deadline.
  std::optional<std::vector<std::pair<std::string, std::string>>> Sinks(
      AudioClock::time_point deadline) {
    std::vector<std::pair<std::string, std::string>> sinks;
    pa_operation* operation = pa_context_get_sink_info_list(
        context_,
        [](pa_context*, const pa_sink_info* sink, int last, void* data) {
          if (last == 0 && sink != nullptr) {
            static_cast<decltype(sinks)*>(data)->emplace_back(
                sink->name, sink->description ? sink->description : "");
          }
        },
        &sinks);
    if (operation == nullptr) {
      return std::nullopt;
    }
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING &&
           AudioClock::now() < deadline && Wait(deadline)) {
    }
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    if (!done) {
      pa_operation_cancel(operation);  // its callback, which fills `sinks`, is called no more
    }
    pa_operation_unref(operation);
    return done ? std::optional(std::move(sinks)) : std::nullopt;
  }

  pa_context* context() const { return context_; }
  std::string Error() const { return pa_strerror(pa_context_errno(context_)); }

 private:
  PulseConnection() {
    if (loop_ != nullptr) {
      context_ = pa_context_new_with_proplist(pa_mainloop_get_api(loop_), kStreamName,
                                              Properties()
                                                  .Set(PA_PROP_APPLICATION_NAME, kStreamName)
                                                  .Set(PA_PROP_APPLICATION_ICON_NAME, kStreamIcon)
                                                  .list);
    }
  }

  pa_mainloop* const loop_ = pa_mainloop_new();
  pa_context* context_ = nullptr;
};

PulseAudioDevice::Server PulseAudioDevice::Look(AudioClock::time_point deadline) {
  auto connected = PulseConnection::Connect(deadline);
  if (const auto* server = std::get_if<Server>(&connected)) {
    return *server;
  }
  return Server::kAnswers;
}

std::optional<std::vector<std::string>> PulseAudioDevice::Names(AudioClock::time_point deadline) {
  auto connected = PulseConnection::Connect(deadline);
  if (const auto* server = std::get_if<Server>(&connected)) {
    if (*server == Server::kSilent) {
      return std::nullopt;
    }
    return std::vector<std::string>{};
  }
  auto sinks = std::get<std::unique_ptr<PulseConnection>>(connected)->Sinks(deadline);
  if (!sinks) {
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (auto& [name, description] : *sinks) {
    names.push_back(std::move(description));
  }
  return names;
}

OpenedDevice PulseAudioDevice::Open(std::uint32_t rate, const std::string& name, int volume_percent,
                                    AudioClock::time_point deadline) {
  auto connected = PulseConnection::Connect(deadline);
  if (const auto* server = std::get_if<Server>(&connected)) {
    return *server == Server::kSilent ? Unanswered() : Unopened("the PulseAudio server went away");
  }
  auto connection = std::move(std::get<std::unique_ptr<PulseConnection>>(connected));
  std::optional<std::string> sink;
  if (!name.empty()) {
    const auto sinks = connection->Sinks(deadline);
    if (!sinks) {
      return Unanswered();
    }
    for (const auto& [sink_name, description] : *sinks) {
      if (description == name) {
        sink = sink_name;
        break;
      }
    }
    if (!sink) {
      return Unopened(fmt::format("'{}' is gone", name));
    }
  }
  std::unique_ptr<PulseAudioDevice> device(
      new PulseAudioDevice(rate, volume_percent, std::move(connection)));
  PulseConnection& server = *device->connection_;
  const pa_sample_spec spec{PA_SAMPLE_S16NE, rate, 1};
  device->stream_ =
      pa_stream_new_with_proplist(server.context(), kStreamName, &spec, nullptr,
                                  Properties().Set(PA_PROP_MEDIA_ROLE, kStreamRole).list);
  if (device->stream_ == nullptr) {
    return Unopened(server.Error());
  }
  pa_buffer_attr buffer{};
  buffer.maxlength = static_cast<std::uint32_t>(-1);
  buffer.tlength = BytesOf(kPeriodUs + 2 * kLeastAskUs, rate);
  buffer.prebuf = static_cast<std::uint32_t>(-1);  // the whole buffer, before it plays
  buffer.minreq = BytesOf(kLeastAskUs, rate);
  buffer.fragsize = static_cast<std::uint32_t>(-1);
  if (pa_stream_connect_playback(device->stream_, sink ? sink->c_str() : nullptr, &buffer,
                                 PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
    return Unopened(server.Error());
  }
  for (;;) {
    const pa_stream_state_t state = pa_stream_get_state(device->stream_);
    if (state == PA_STREAM_READY) {
      return device;
    }
    if (AudioClock::now() >= deadline) {
      return Unanswered();
    }
    if (!PA_STREAM_IS_GOOD(state) || !server.Wait(deadline)) {
      return Unopened(server.Error());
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

bool PulseAudioDevice::Start(AudioClock::time_point deadline) {
  // The first period, silent, is the whole buffer, which the server plays once it is full; it
  // asks for more as it plays it, and from then on as it plays each period.
  bool written = false;
  for (;;) {
    const std::size_t asked = pa_stream_writable_size(stream_) / sizeof(std::int16_t);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)) || asked == static_cast<std::size_t>(-1)) {
      return false;
    }
    const auto now = AudioClock::now();
    if (asked > 0 && written) {
      due_ = now + std::chrono::microseconds(kPeriodUs - kLeadUs);
      asked_ = asked;
      return true;
    }
    if (asked > 0) {
      const std::vector<std::int16_t> silence(asked);
      pa_stream_write(stream_, silence.data(), asked * sizeof(std::int16_t), nullptr, 0,
                      PA_SEEK_RELATIVE);
      written = true;
    } else if (now >= deadline) {
      return false;
    }
    if (!connection_->Wait(deadline)) {
      return false;
    }
  }
}

bool PulseAudioDevice::Play(std::span<const std::int16_t> samples,
                            AudioClock::time_point deadline) {
  if (gone_) {
    return false;
  }
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  // The PC hands its sound on a millisecond at a time: until it has made what the server last
  // asked for, the library is not asked again (each call of it asks the system for the
  // process's number, to see whether it was forked).
  if (pending_.size() < asked_) {
    return true;
  }
  while (!released_) {
    const std::size_t asked = pa_stream_writable_size(stream_) / sizeof(std::int16_t);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)) || asked == static_cast<std::size_t>(-1)) {
      gone_ = true;
      return false;
    }
    const auto now = AudioClock::now();
    if (asked > 0) {
      if (!due_) {
        due_ = now + std::chrono::microseconds(kPeriodUs - kLeadUs);
      }
      if (due_ && now < *due_) {
        if (!connection_->Wait(*due_)) {
          gone_ = true;
          return false;
        }
        continue;
      }
      if (pending_.size() < asked) {
        asked_ = asked;
        return true;  // the PC makes more
      }
      ApplyVolume({pending_.data(), asked});
      pa_stream_write(stream_, pending_.data(), asked * sizeof(std::int16_t), nullptr, 0,
                      PA_SEEK_RELATIVE);
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(asked));
      asked_ = 0;
      due_.reset();
    } else if (now >= deadline) {
      gone_ = true;  // a server that does not ask for its next period is not playing
      return false;
    }
    // Sends what was written, then waits for the server's next ask (or the stream's end).
    if (!connection_->Wait(deadline)) {
      gone_ = true;
      return false;
    }
  }
  return true;
}

void PulseAudioDevice::Release() {
  released_ = true;
  connection_->Wake();
}

}  // namespace host
