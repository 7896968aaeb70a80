// A moment of a run, as people name one: a pass of the main loop ("p120": when pass 120 reads
// its key; the first pass, pass 0, reads none) or a virtual time ("2.5s", "300ms", exact to the
// nanosecond). Key scripts, screenshots, --seconds and --passes, and recorded key scripts all
// speak of moments this way.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace machine {

struct Moment {
  enum class Kind { Pass, Time };
  Kind kind = Kind::Time;
  std::uint64_t at = 0;  // the pass number, or the virtual time in nanoseconds

  static Moment Pass(std::uint64_t pass) { return {Kind::Pass, pass}; }
  static Moment Time(std::uint64_t time_ns) { return {Kind::Time, time_ns}; }
  bool is_pass() const { return kind == Kind::Pass; }
  bool operator==(const Moment&) const = default;
};

// Why a text is not a moment, to follow the text in a message: "is not a pass number".
class MomentError : public std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// "p120", "2.5s" or "300ms".
Moment ParseMoment(std::string_view text);
// The text that ParseMoment reads back as the same moment: "p120", "2.070138000s".
std::string FormatMoment(const Moment& moment);

// A decimal number of `unit_ns` units ("2.5" seconds, "300" milliseconds) as exact nanoseconds;
// nothing when it is malformed, finer than a nanosecond or too large.
std::optional<std::uint64_t> ParseDecimalNs(std::string_view number, std::uint64_t unit_ns);

inline constexpr std::uint64_t kNsPerSecond = 1'000'000'000;
inline constexpr std::uint64_t kNsPerMillisecond = 1'000'000;

}  // namespace machine
