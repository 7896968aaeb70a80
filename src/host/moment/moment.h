// A moment of a run, as people name one: a pass of the main loop ("p120": when pass 120 reads
// its key; the first pass, pass 0, reads none) or a virtual time ("2.5s", "300ms", exact to the
// nanosecond). Key scripts, screenshots, --seconds and --passes, and recorded key scripts all
// speak of moments this way; the run plan reads them (host/plan/moment_syntax.h), the recorders
// write them.
#pragma once

#include <cstdint>
#include <string>

namespace host {

struct Moment {
  enum class Kind { Pass, Time };
  Kind kind = Kind::Time;
  std::uint64_t at = 0;  // the pass number, or the virtual time in nanoseconds

  static Moment Pass(std::uint64_t pass) { return {Kind::Pass, pass}; }
  static Moment Time(std::uint64_t time_ns) { return {Kind::Time, time_ns}; }
  bool is_pass() const { return kind == Kind::Pass; }
  bool operator==(const Moment&) const = default;
};

// The text that the run plan reads back as the same moment: "p120", "2.070138000s".
std::string FormatMoment(const Moment& moment);

}  // namespace host
