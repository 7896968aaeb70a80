// A fake machine for the program's routines: it records every operation as a short line, in
// the trace's words but without times, and answers from small scripted queues.
#pragma once

#include <fmt/format.h>

#include <deque>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace testing_support {

class RecordingMachine : public machine::Machine {
 public:
  void PortWrite(std::uint16_t port, double value) override {
    const auto converted = machine::RoundToInt16(value);
    if (!converted) {
      ErrorStop(machine::kErrorOverflow);
    }
    log.push_back(fmt::format("out {:04X} {:02X}", port, *converted & 0xFF));
  }
  std::uint8_t PortRead(std::uint16_t port) override {
    std::uint8_t value = port == 0x3DA ? retrace_status : port_read_value;
    if (!port_reads.empty()) {
      value = port_reads.front();
      port_reads.pop_front();
    }
    log.push_back(fmt::format("in {:04X} {:02X}", port, value));
    return value;
  }
  void FrameBufferWrite(double offset, double value) override {
    log.push_back(
        fmt::format("fb {} {:02X}", *machine::RoundToInt32(offset), *machine::RoundToInt16(value)));
  }
  machine::Text KeyPoll() override {
    machine::Text key;
    if (!keys.empty()) {
      key = keys.front();
      keys.pop_front();
    }
    std::string bytes;
    for (char c : key) {
      bytes += fmt::format(" {:02X}", static_cast<unsigned char>(c));
    }
    log.push_back("key" + bytes);
    return key;
  }
  machine::Text KeyWait() override {
    log.push_back("keywait");
    return "\r";
  }
  void ConsolePrint(const machine::Text& text) override { log.push_back("print " + text); }
  void ConsoleNewLine() override { log.push_back("newline"); }
  void SetTextMode() override { log.push_back("settextmode"); }
  void HideKeyLine() override { log.push_back("hidekeyline"); }
  void RunCommand(const machine::Text& command) override { log.push_back("run " + command); }
  double RandomUnit() override {
    double value = randoms.empty() ? 0.5 : randoms.front();
    if (!randoms.empty()) {
      randoms.pop_front();
    }
    log.push_back("rnd");
    return value;
  }
  [[noreturn]] void EndProgram() override {
    log.push_back("end");
    throw machine::ProgramEnded{0};
  }
  [[noreturn]] void ErrorStop(int number) override {
    log.push_back(fmt::format("error {}", number));
    throw machine::ProgramEnded{1};
  }
  void CpuDelay(int passes) override {
    // Consecutive settle passes are merged into one line: "delay 11".
    if (!log.empty() && log.back().starts_with("delay ")) {
      log.back() = fmt::format("delay {}", std::stoi(log.back().substr(6)) + passes);
    } else {
      log.push_back(fmt::format("delay {}", passes));
    }
  }

  std::vector<std::string> log;
  std::deque<machine::Text> keys;  // one per KeyPoll; "" once empty
  std::deque<std::uint8_t> port_reads;
  std::uint8_t port_read_value = 0x06;  // the FM chip's idle status
  std::uint8_t retrace_status = 0x08;   // the display is always in its vertical retrace
  std::deque<double> randoms;           // 0.5 once empty
};

// The lines a register write makes: address, pause, data, pause.
inline std::vector<std::string> WriteLines(int index, int value) {
  return {fmt::format("out 0388 {:02X}", index), "delay 11", fmt::format("out 0389 {:02X}", value),
          "delay 11"};
}

}  // namespace testing_support
