#include "host/plan/moment_syntax.h"

#include <charconv>

#include "machine/virtual_clock.h"

namespace host {
namespace {

using machine::kNsPerSecond;
constexpr std::uint64_t kNsPerMillisecond = kNsPerSecond / 1000;

std::optional<std::uint64_t> ParseWholeNumber(std::string_view digits) {
  std::uint64_t value = 0;
  if (digits.empty()) {
    return std::nullopt;
  }
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::uint64_t> ParseDecimalNs(std::string_view number, std::uint64_t unit_ns) {
  const std::size_t point = number.find('.');
  const std::string_view whole = number.substr(0, point);
  std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : number.substr(point + 1);
  if (whole.empty() && fraction.empty()) {
    return std::nullopt;
  }
  std::uint64_t ns = 0;
  if (!whole.empty()) {
    const std::optional<std::uint64_t> units = ParseWholeNumber(whole);
    if (!units || *units > UINT64_MAX / unit_ns) {
      return std::nullopt;
    }
    ns = *units * unit_ns;
  }
  // Each fraction digit is worth a tenth of the one before; a digit worth less than 1 ns must
  // be 0.
  std::uint64_t place = unit_ns;
  for (const char digit : fraction) {
    if (digit < '0' || digit > '9') {
      return std::nullopt;
    }
    const std::uint64_t value = static_cast<std::uint64_t>(digit - '0');
    if (place % 10 != 0) {
      if (value != 0) {
        return std::nullopt;
      }
      continue;
    }
    place /= 10;
    if (ns > UINT64_MAX - value * place) {
      return std::nullopt;
    }
    ns += value * place;
  }
  return ns;
}

Moment ParseMoment(std::string_view text) {
  if (text.starts_with('p') || text.starts_with('P')) {
    const std::optional<std::uint64_t> pass = ParseWholeNumber(text.substr(1));
    if (!pass) {
      throw MomentError("is not a pass number");
    }
    if (*pass == 0) {
      throw MomentError("is pass 0, which reads no key (the first key read is p1)");
    }
    return Moment::Pass(*pass);
  }
  std::optional<std::uint64_t> time_ns;
  if (text.ends_with("ms")) {
    time_ns = ParseDecimalNs(text.substr(0, text.size() - 2), kNsPerMillisecond);
  } else if (text.ends_with("s")) {
    time_ns = ParseDecimalNs(text.substr(0, text.size() - 1), kNsPerSecond);
  }
  if (!time_ns) {
    throw MomentError("is neither a pass (p12) nor a time (2.5s, 300ms)");
  }
  return Moment::Time(*time_ns);
}

}  // namespace host
