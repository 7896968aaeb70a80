#include "host/live/live_run.h"

#include "host/platform/file_sink.h"

namespace host {

LiveRun::LiveRun(const RunPlan& plan)
    : device(plan.mute ? nullptr : AudioDevice::Open(plan.rate)),
      keyboard(plan.stops),
      link(device.get(), plan.rate),
      session(plan, keyboard, &link, OpenFileSink) {
  session.Listen(static_cast<machine::FrameObserver&>(link));
  if (device) {
    session.Listen(static_cast<HostAudioSink&>(link));
  }
}

}  // namespace host
