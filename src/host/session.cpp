#include "host/session.h"

#include <fmt/format.h>

#include "program/control/program.h"

namespace host {

namespace {

machine::PcConfig ConfigFor(const SessionOptions& options) {
  machine::PcConfig config;
  config.costs = machine::CostTable::AtSpeed(options.speed);
  config.opl = options.opl;
  return config;
}

}  // namespace

Session::Session(const SessionOptions& options, machine::HostLink& host)
    : pc_(std::make_unique<machine::EmulatedPc>(ConfigFor(options), host)),
      recordings_(options.recordings, *pc_) {
  if (options.record_keys) {
    key_recorder_ = std::make_unique<KeyRecorder>(*options.record_keys);
    pc_->AddObserver(*key_recorder_);
  }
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
  }
  return switch_off_status_.load(std::memory_order_relaxed);
}

int Session::Finish(int status) {
  bool written = recordings_.Finish(pc_->clock().now_ns());
  if (key_recorder_) {
    if (const auto error = key_recorder_->Commit()) {
      fmt::print(stderr, "fmnoise: cannot write {}: {}\n", key_recorder_->path().string(), *error);
      written = false;
    }
  }
  return !written && status == kExitOk ? kExitFailure : status;
}

}  // namespace host
