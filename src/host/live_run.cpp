#include "host/live_run.h"

namespace host {
namespace {

SessionOptions WithStream(SessionOptions options, bool stream) {
  options.recordings.audio_device = stream;
  return options;
}

}  // namespace

LiveRun::LiveRun(const SessionOptions& options, std::optional<std::uint64_t> stop_time_ns,
                 std::optional<std::uint64_t> stop_pass, bool mute, bool stream_always)
    : rate(options.recordings.rate),
      device(mute ? 0 : OpenAudioDevice(rate)),
      keyboard(stop_time_ns, stop_pass),
      session(WithStream(options, stream_always || device != 0), keyboard),
      link(device, rate) {
  session.pc().AddFrameObserver(link);
  if (device != 0) {
    session.recordings().audio_stream()->AddSink(link);
  }
}

LiveRun::~LiveRun() {
  if (device != 0) {
    SDL_CloseAudioDevice(device);
  }
}

}  // namespace host
