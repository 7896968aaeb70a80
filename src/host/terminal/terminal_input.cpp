#include "host/terminal/terminal_input.h"

#include <array>

#include "machine/bios_keys.h"

namespace host {
namespace {

constexpr char kEsc = 0x1B;
constexpr char kSwitchOff = 0x1C;  // Ctrl+\ .

struct Sequence {
  std::string_view bytes;  // after the Esc
  const char* key;
};

// What xterm-compatible terminals send.
constexpr std::array<Sequence, 30> kSequences{{
    {"[A", "Up"},    {"[B", "Down"},  {"[C", "Right"}, {"[D", "Left"},  {"[H", "Home"},
    {"[F", "End"},   {"OH", "Home"},  {"OF", "End"},   {"[1~", "Home"}, {"[4~", "End"},
    {"[5~", "PgUp"}, {"[6~", "PgDn"}, {"[2~", "Ins"},  {"[3~", "Del"},  {"OP", "F1"},
    {"OQ", "F2"},    {"OR", "F3"},    {"OS", "F4"},    {"[15~", "F5"},  {"[17~", "F6"},
    {"[18~", "F7"},  {"[19~", "F8"},  {"[20~", "F9"},  {"[21~", "F10"}, {"[23~", "F11"},
    {"[24~", "F12"}, {"[11~", "F1"},  {"[12~", "F2"},  {"[13~", "F3"},  {"[14~", "F4"},
}};

std::optional<machine::BiosKey> KeyForByte(char byte) {
  switch (byte) {
    case 0x0D:
    case 0x0A:
      return machine::KeyForName("Enter");
    case 0x09:
      return machine::KeyForName("Tab");
    case 0x7F:
    case 0x08:
      return machine::KeyForName("Backspace");
    default:
      break;
  }
  if (byte >= 0x01 && byte <= 0x1A) {  // Ctrl and a letter
    const auto letter = machine::KeyForCharacter(static_cast<char>('a' + byte - 1));
    return machine::BiosKey{static_cast<std::uint8_t>(byte), letter->scan};
  }
  return machine::KeyForCharacter(byte);
}

}  // namespace

TerminalKeys TerminalInput::Feed(const std::string& bytes, bool idle) {
  pending_ += bytes;
  TerminalKeys out;
  std::size_t at = 0;
  while (at < pending_.size()) {
    const char byte = pending_[at];
    if (byte == kSwitchOff) {
      out.switch_off = true;
      ++at;
      continue;
    }
    if (byte != kEsc) {
      if (const auto key = KeyForByte(byte)) {
        out.keys.push_back(*key);
      }
      ++at;
      continue;
    }
    const std::string_view rest = std::string_view(pending_).substr(at + 1);
    bool matched = false;
    bool may_follow = false;  // a known sequence could still complete with more bytes
    for (const Sequence& s : kSequences) {
      if (rest.starts_with(s.bytes)) {
        out.keys.push_back(*machine::KeyForName(s.key));
        at += 1 + s.bytes.size();
        matched = true;
        break;
      }
      may_follow = may_follow || s.bytes.starts_with(rest);
    }
    if (matched) {
      continue;
    }
    if (may_follow && !idle) {
      break;  // wait for the rest of the sequence
    }
    out.keys.push_back(*machine::KeyForName("Esc"));
    ++at;
  }
  pending_.erase(0, at);
  return out;
}

}  // namespace host
