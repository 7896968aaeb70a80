#include "host/plan/key_script_syntax.h"

#include <fmt/format.h>

#include <vector>

#include "host/plan/moment_syntax.h"
#include "host/platform/messages.h"
#include "machine/bios_keys.h"

namespace host {
namespace {

bool IsSeparator(char c) {
  return c == ',' || c == '\n' || c == '\r';
}

machine::BiosKey ParseKeyOrThrow(std::string_view key, const std::string& where) {
  if (const auto parsed = ScriptKey(key)) {
    return *parsed;
  }
  if (key.size() == 1) {
    throw KeyScriptError(fmt::format("{}: the key is not a printable character", where));
  }
  throw KeyScriptError(fmt::format("{}: unknown key '{}'", where, Quoted(key)));
}

}  // namespace

std::string KeyNamesText() {
  std::vector<std::string> items;
  std::string_view first_function_key;
  std::string_view last_function_key;
  const auto end_function_keys = [&] {
    if (!first_function_key.empty()) {
      items.push_back(fmt::format("{}-{}", first_function_key, last_function_key));
      first_function_key = {};
    }
  };
  for (const std::string_view name : machine::KeyNames()) {
    if (name.size() > 1 && name[0] == 'F' && name[1] >= '0' && name[1] <= '9') {
      (first_function_key.empty() ? first_function_key : last_function_key) = name;
      last_function_key = name;
      continue;
    }
    end_function_keys();
    items.emplace_back(name);
  }
  end_function_keys();
  return fmt::format("{}", fmt::join(items, ", "));
}

std::optional<machine::BiosKey> ScriptKey(std::string_view key) {
  return key.size() == 1 ? machine::KeyForCharacter(key[0]) : machine::KeyForName(key);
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
                                       Quoted(text.substr(start, next_separator - start))));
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
        fmt::format("item {} '{}'", item_number, Quoted(text.substr(start, end - start)));
    if (key.empty()) {
      throw KeyScriptError(fmt::format("{}: no key after ':'", where));
    }

    ScriptedKey scripted{};
    try {
      scripted.when = ParseMoment(when);
    } catch (const MomentError& e) {
      throw KeyScriptError(fmt::format("{}: '{}' {}", where, Quoted(when), e.what()));
    }
    scripted.key = ParseKeyOrThrow(key, where);
    script.keys.push_back(scripted);
    pos = end;
  }
  return script;
}

}  // namespace host
