#include "host/recorders/inspect_recorder.h"

#include <fmt/format.h>

#include "host/inspector/inspect_text.h"

namespace host {
namespace {

// Enough sound for the level before the moment, and the largest block the stream hands on.
constexpr std::size_t kSoundKept = 16384;

}  // namespace

InspectRecorder::InspectRecorder(std::filesystem::path path, std::optional<Moment> when,
                                 const RecorderContext& context)
    : path_(std::move(path)),
      when_(when),
      open_(context.open),
      activity_(context.pc.fm_chip().registers()),
      sound_(context.rate, kSoundKept) {
  context.taps.Listen(static_cast<machine::FmWriteObserver&>(*this));
  context.taps.Listen(static_cast<HostAudioSink&>(*this));
  context.taps.Listen(static_cast<machine::FrameObserver&>(*this));
  if (when_ && when_->is_pass()) {
    context.taps.Listen(static_cast<machine::OperationObserver&>(*this));
  }
}

void InspectRecorder::Capture(std::uint64_t time_ns) {
  activity_.Advance(time_ns);
  captured_ = activity_;
  captured_ns_ = time_ns;
  WriteWhenHeard(false);
}

void InspectRecorder::WriteWhenHeard(bool run_over) {
  const std::uint64_t end = machine::SampleAt(captured_ns_, sound_.rate_hz());
  if (written_ || !captured_ || (!run_over && sound_.heard() < end)) {
    return;
  }
  const inspector::SoundLevel level =
      sound_.LevelOf(end, sound_.SamplesIn(inspector::kScopeSpanMs));
  const std::string moment = when_ ? FormatMoment(*when_) : "final key wait";
  const std::unique_ptr<ByteSink> sink = open_(path_);
  sink->Write(inspector::InspectText(moment, captured_ns_, *captured_, level));
  error_ = CommitFile(*sink, path_);
  written_ = true;
}

void InspectRecorder::RegisterWritten(std::uint64_t time_ns, std::uint8_t reg, std::uint8_t value) {
  if (!captured_ && when_ && !when_->is_pass() && time_ns > when_->at) {
    Capture(when_->at);
  }
  activity_.RegisterWritten(time_ns, reg, value);
}

void InspectRecorder::HostAudio(std::span<const std::int16_t> samples) {
  sound_.Hear(samples);
  WriteWhenHeard(false);
}

void InspectRecorder::FrameStarted(const machine::Frame& frame) {
  // A moment in time may pass without a write after it: the next frame tells.
  if (!captured_ && when_ && !when_->is_pass() && frame.time_ns > when_->at) {
    Capture(when_->at);
  }
}

void InspectRecorder::KeyWaitBegan(const machine::Frame& screen) {
  if (!captured_ && !when_) {
    Capture(screen.time_ns);
  }
}

void InspectRecorder::KeyPolled(std::uint64_t time_ns, std::uint64_t polls, std::string_view) {
  if (!captured_ && polls == when_->at) {
    Capture(time_ns);
  }
}

std::optional<std::string> InspectRecorder::Finish(std::uint64_t end_ns) {
  if (!captured_ && when_ && !when_->is_pass() && end_ns >= when_->at) {
    Capture(when_->at);
  }
  if (!captured_) {
    return fmt::format("no inspection {}: the run ended before its moment", path_.string());
  }
  WriteWhenHeard(true);
  return error_;
}

}  // namespace host
