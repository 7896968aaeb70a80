#include "host/run/session.h"

#include <new>

#include "host/platform/recording_date.h"
#include "host/run/version.h"
#include "program/control/program.h"

namespace host {
namespace {

// The recordings' tags: the work as its banner gives it, the machine, fmnoise, the day.
Tags TagsOfRun() {
  return {.title = "ZORVAK - Simple FM Noise",
          .game = "ZORVAK",
          .author = "Miro, Tavi, Pelka, Rundo, Lasse",
          .year = "1989",
          .system = "IBM PC/AT, AdLib (YM3812)",
          .software = std::string(kVersionText),
          .date = RecordingDate()};
}

machine::PcConfig ConfigFor(const RunPlan& plan) {
  machine::PcConfig config;
  config.costs = machine::CostTable::AtSpeed(plan.speed);
  config.opl = plan.opl;
  return config;
}

}  // namespace

Session::Session(const RunPlan& plan, machine::KeySource& keys, machine::Pacer* pacer,
                 SinkOpener open)
    : open_(std::move(open)),
      tags_(TagsOfRun()),
      rate_(plan.rate),
      scale_(plan.scale),
      inspector_(plan.inspector),
      pc_(std::make_unique<machine::EmulatedPc>(ConfigFor(plan), keys, pacer)) {
  recordings_.emplace(plan.outputs, ContextFor(*this, 0));
}

void Session::Listen(HostAudioSink& sink) {
  if (!stream_) {
    stream_ = std::make_unique<AudioStream>(rate_);
    pc_->AddAudioObserver(*stream_);
  }
  stream_->AddSink(sink);
}

RecorderContext Session::ContextFor(RunTaps& taps, std::uint64_t start_ns) {
  return {taps, open_, *pc_, rate_, scale_, inspector_, tags_, start_ns, wait_answered_by_run_};
}

void Session::SwitchOff(int exit_status) {
  switch_off_status_.store(exit_status, std::memory_order_relaxed);
  pc_->SwitchOff();
}

int Session::Run() {
  control::Program program(*pc_);
  try {
    program.Run();
  } catch (const machine::ProgramEnded& end) {
    program_ended_ = true;
    return end.exit_status;
  } catch (const machine::PoweredOff&) {
    pc_->DeliverAudio();
  } catch (const std::bad_alloc&) {
    // The run stops where it stood; its recordings so far are still completed.
    out_of_memory_ = true;
    return kExitFailure;
  }
  return switch_off_status_.load(std::memory_order_relaxed);
}

int Session::Finish(int status) {
  const std::uint64_t end_ns = pc_->clock().now_ns();
  if (stream_) {
    stream_->Finish(end_ns);
  }
  // A run that ran out of memory says only that: a recording it cut short is a consequence.
  const bool written = recordings_->Finish(end_ns, out_of_memory_);
  if (out_of_memory_) {
    throw std::bad_alloc();
  }
  // A signal that came while the recordings were finished still ends the process as it says.
  if (const int signalled = switch_off_status_.load(); signalled != kExitOk) {
    status = signalled;
  }
  return !written && status == kExitOk ? kExitFailure : status;
}

}  // namespace host
