#include "host/live/live_run.h"

#include "host/platform/file_sink.h"

namespace host {
namespace {

// The sound's way out, once the first opening of its device is done or has been waited for as
// long as it may: none when there is no device to be had, and why in `no_sound`.
std::unique_ptr<AudioOutput> OpenOutput(const RunPlan& plan, const PowerSwitchOnSignals& signals,
                                        std::string& no_sound) {
  auto output = std::make_unique<AudioOutput>(plan.rate, plan.audio_device, plan.volume);
  const AudioOutput::Opening opening =
      output->AwaitOpening([&signals] { return signals.signalled_status() != 0; });
  no_sound = opening.line;
  if (opening.state == AudioOutput::Opening::State::kNone) {
    return nullptr;
  }
  return output;
}

}  // namespace

LiveRun::LiveRun(const RunPlan& plan, const PowerSwitchOnSignals& signals)
    : chip(plan.real_chip ? std::make_unique<RealChip>(*plan.real_chip) : nullptr),
      output(plan.mute || chip ? nullptr : OpenOutput(plan, signals, no_sound)),
      keyboard(plan.stops),
      link(output.get(), plan.reduced_motion),
      session(plan, keyboard, &link, OpenFileSink) {
  session.Listen(static_cast<machine::FrameObserver&>(link));
  if (output) {
    sound = std::make_unique<AudioStream>(plan.rate, Resampling::kLive);
    sound->AddSink(link);
    session.pc().AddAudioObserver(*sound);
  }
  if (chip) {
    chip->Play(session, link.wall());
  }
}

int LiveRun::Finish(int status) {
  if (chip) {
    status = chip->Finish(status);
  }
  return session.Finish(status);
}

}  // namespace host
