#include "host/key_script.h"

#include <fmt/format.h>

#include <charconv>

#include "machine/bios_keys.h"

namespace host {
namespace {

constexpr std::uint64_t kNsPerSecond = 1'000'000'000;
constexpr std::uint64_t kNsPerMillisecond = 1'000'000;

bool IsSeparator(char c) {
  return c == ',' || c == '\n' || c == '\r';
}

bool IsExitKey(machine::BiosKey key) {
  return key == *machine::KeyForName("Esc") || key == *machine::KeyForCharacter('X');
}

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

std::uint64_t ParsePassOrThrow(std::string_view when, const std::string& where) {
  const std::optional<std::uint64_t> pass = ParseWholeNumber(when.substr(1));
  if (!pass) {
    throw KeyScriptError(fmt::format("{}: '{}' is not a pass number", where, when));
  }
  if (*pass == 0) {
    throw KeyScriptError(fmt::format("{}: pass 0 reads no key (the first key read is p1)", where));
  }
  return *pass;
}

machine::BiosKey ParseKeyOrThrow(std::string_view key, const std::string& where) {
  if (key.size() == 1) {
    const char c = key[0];
    if (const auto typed = machine::KeyForCharacter(c)) {
      return *typed;
    }
    throw KeyScriptError(fmt::format("{}: the key is not a printable character", where));
  }
  if (const auto named = machine::KeyForName(key)) {
    return *named;
  }
  throw KeyScriptError(fmt::format("{}: unknown key '{}'", where, key));
}

}  // namespace

bool KeyScript::HasExitKey() const {
  for (const ScriptedKey& k : keys) {
    if (IsExitKey(k.key)) {
      return true;
    }
  }
  return false;
}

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

std::optional<std::uint64_t> ParseVirtualTime(std::string_view text) {
  if (text.ends_with("ms")) {
    return ParseDecimalNs(text.substr(0, text.size() - 2), kNsPerMillisecond);
  }
  if (text.ends_with("s")) {
    return ParseDecimalNs(text.substr(0, text.size() - 1), kNsPerSecond);
  }
  return std::nullopt;
}

KeyScript ParseKeyScript(std::string_view text) {
  KeyScript script;
  std::size_t pos = 0;
  int item_number = 0;
  while (pos < text.size()) {
    if (IsSeparator(text[pos])) {
      ++pos;
      continue;
    }
    ++item_number;
    const std::size_t start = pos;
    const std::size_t colon = text.find(':', start);
    const std::size_t next_separator = [&] {
      std::size_t p = start;
      while (p < text.size() && !IsSeparator(text[p])) {
        ++p;
      }
      return p;
    }();
    if (colon == std::string_view::npos || colon > next_separator) {
      throw KeyScriptError(fmt::format("item {} '{}': expected WHEN:KEY", item_number,
                                       text.substr(start, next_separator - start)));
    }
    // A one-character key may be a separator itself (",", as in "p3:,").
    const std::size_t key_start = colon + 1;
    std::size_t end = next_separator;
    if (key_start < text.size() &&
        (key_start + 1 == text.size() || IsSeparator(text[key_start + 1]))) {
      end = key_start + 1;
    }
    const std::string_view when = text.substr(start, colon - start);
    const std::string_view key = text.substr(key_start, end - key_start);
    const std::string where =
        fmt::format("item {} '{}'", item_number, text.substr(start, end - start));
    if (key.empty()) {
      throw KeyScriptError(fmt::format("{}: no key after ':'", where));
    }

    ScriptedKey scripted{};
    if (when.starts_with('p') || when.starts_with('P')) {
      scripted.when = ScriptedKey::When::Pass;
      scripted.at = ParsePassOrThrow(when, where);
    } else if (const std::optional<std::uint64_t> time_ns = ParseVirtualTime(when)) {
      scripted.when = ScriptedKey::When::Time;
      scripted.at = *time_ns;
    } else {
      throw KeyScriptError(
          fmt::format("{}: '{}' is neither a pass (p12) nor a time (2.5s, 300ms)", where, when));
    }
    scripted.key = ParseKeyOrThrow(key, where);
    script.keys.push_back(scripted);
    pos = end;
  }
  return script;
}

}  // namespace host
