#include "host/live/live_run.h"

#include "host/platform/file_sink.h"

namespace host {

LiveRun::LiveRun(const RunPlan& plan)
    : chip(plan.real_chip ? std::make_unique<RealChip>(*plan.real_chip) : nullptr),
      device(plan.mute || chip ? nullptr
                               : AudioDevice::Open(plan.rate, plan.audio_device, plan.volume)),
      keyboard(plan.stops),
      link(device.get()),
      session(plan, keyboard, &link, OpenFileSink) {
  session.Listen(static_cast<machine::FrameObserver&>(link));
  if (device) {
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
