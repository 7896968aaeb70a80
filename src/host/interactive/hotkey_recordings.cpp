#include "host/interactive/hotkey_recordings.h"

#include <fmt/format.h>

#include "host/platform/messages.h"

namespace host {

HotkeyRecordings::HotkeyRecordings(Session& session, RecordingName name_for)
    : session_(session), name_for_(std::move(name_for)) {
  for (const HotkeyOutput& output : kHotkeyOutputs) {
    toggled_.push_back(std::make_unique<Toggled>(OutputOf(output.kind), output.starting));
  }
  session.Listen(static_cast<machine::FrameObserver&>(*this));
  session.Listen(static_cast<machine::FmWriteObserver&>(*this));
  session.Listen(static_cast<HostAudioSink&>(*this));
}

void HotkeyRecordings::Toggle(OutputKind kind) {
  for (const auto& t : toggled_) {
    if (t->type.kind == kind) {
      t->requested = true;
    }
  }
}

void HotkeyRecordings::Toggled::Stop(std::uint64_t end_ns) {
  writes = nullptr;
  sound = nullptr;
  if (const auto error = recorder->Finish(end_ns)) {
    Say(*error);
  } else {
    Say(fmt::format("{} is complete", path.string()));
  }
  recorder.reset();
}

void HotkeyRecordings::FrameStarted(const machine::Frame& frame) {
  for (const auto& t : toggled_) {
    if (!t->requested.exchange(false)) {
      continue;
    }
    if (t->recorder) {
      t->Stop(frame.time_ns);
      continue;
    }
    t->path = name_for_(t->type.extensions.front());
    const OutputRequest request{&t->type, t->path, {}};
    t->recorder = t->type.make(request, session_.ContextFor(*t, frame.time_ns));
    Say(fmt::format("{} {}", t->starting, t->path.string()));
  }
}

void HotkeyRecordings::RegisterWritten(std::uint64_t time_ns, std::uint8_t reg,
                                       std::uint8_t value) {
  for (const auto& t : toggled_) {
    if (t->writes != nullptr) {
      t->writes->RegisterWritten(time_ns, reg, value);
    }
  }
}

void HotkeyRecordings::HostAudio(std::span<const std::int16_t> samples) {
  for (const auto& t : toggled_) {
    if (t->sound != nullptr) {
      t->sound->HostAudio(samples);
    }
  }
}

void HotkeyRecordings::Finish(std::uint64_t end_ns) {
  for (const auto& t : toggled_) {
    if (t->recorder) {
      t->Stop(end_ns);
    }
  }
}

}  // namespace host
