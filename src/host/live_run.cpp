#include "host/live_run.h"

namespace host {
namespace {

SessionOptions WithStream(SessionOptions options, bool stream) {
  options.recordings.audio_device = stream;
  return options;
}

}  // namespace

LiveRun::LiveRun(const LiveOptions& options, bool stream_always)
    : rate(options.session.recordings.rate),
      device(options.mute ? 0 : OpenAudioDevice(rate)),
      keyboard(options.stop_time_ns, options.stop_pass),
      session(WithStream(options.session, stream_always || device != 0), keyboard),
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
