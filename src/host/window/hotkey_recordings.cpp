#include "host/window/hotkey_recordings.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "host/platform/messages.h"

namespace host {

std::filesystem::path NextFreeName(std::string_view extension) {
  // One past the highest number the folder holds, so a new file never sorts before an old one.
  int next = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    const std::string name = entry.path().filename().string();
    int number = 0;
    char dot = 0;
    if (std::sscanf(name.c_str(), "fmnoise-%4d%c", &number, &dot) == 2 && dot == '.' &&
        entry.path().extension() == extension) {
      next = std::max(next, number + 1);
    }
  }
  return fmt::format("fmnoise-{:04}{}", next, extension);
}

HotkeyRecordings::HotkeyRecordings(Session& session, std::initializer_list<HotkeyOutput> outputs)
    : session_(session) {
  for (const HotkeyOutput& output : outputs) {
    toggled_.push_back(std::make_unique<Toggled>(*OutputByOption(output.option), output.starting));
  }
  session.Listen(static_cast<machine::FrameObserver&>(*this));
  session.Listen(static_cast<machine::FmWriteObserver&>(*this));
  session.Listen(static_cast<HostAudioSink&>(*this));
}

void HotkeyRecordings::Toggle(std::string_view option) {
  for (const auto& t : toggled_) {
    if (t->type.option == option) {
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
    t->path = NextFreeName(t->type.extensions.front());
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
