#include "host/live/live_run.h"

#include "host/platform/file_sink.h"

namespace host {
namespace {

std::unique_ptr<AudioDevice> OpenDevice(const RunPlan& plan, std::string& no_sound) {
  auto opened = OpenAudioDevice(plan.rate, plan.audio_device, plan.volume);
  if (auto* why = std::get_if<std::string>(&opened)) {
    no_sound = std::move(*why);
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<AudioDevice>>(opened));
}

}  // namespace

LiveRun::LiveRun(const RunPlan& plan)
    : chip(plan.real_chip ? std::make_unique<RealChip>(*plan.real_chip) : nullptr),
      device(plan.mute || chip ? nullptr : OpenDevice(plan, no_sound)),
      keyboard(plan.stops),
      link(device.get(), plan.reduced_motion),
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
