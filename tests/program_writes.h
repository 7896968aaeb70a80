// The register writes that the program makes in a headless run of a plan, each at the chip's
// sample that it lands on: a stream for the cores (register_streams.h).
#pragma once

#include "host/platform/file_sink.h"
#include "host/run/scripted_keyboard.h"
#include "host/run/session.h"
#include "register_streams.h"

namespace testing_support {

inline RegisterStream ProgramWrites(const host::RunPlan& plan) {
  class WriteLog : public machine::FmWriteObserver {
   public:
    void RegisterWritten(std::uint64_t time_ns, std::uint8_t reg, std::uint8_t value) override {
      stream.writes.push_back({machine::SampleAt(time_ns, machine::kOplSampleRate), reg, value});
    }
    RegisterStream stream;
  };
  host::ScriptedKeyboard typist(plan.keys, plan.stops);
  host::Session session(plan, typist, nullptr, host::OpenFileSink);
  WriteLog log;
  session.Listen(log);
  session.Finish(session.Run());
  log.stream.samples = machine::SampleAt(session.pc().clock().now_ns(), machine::kOplSampleRate);
  return log.stream;
}

}  // namespace testing_support
