#include "host/platform/messages.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>

#include "host/platform/captured_errors.h"

namespace host {
namespace {

// The length of the UTF-8 sequence of a printable character that starts text, or 0 for a byte
// to escape: a control character (C0, DEL, and C1, which some terminals obey), or a byte that
// does not start a well-formed sequence.
std::size_t PrintableLength(std::string_view text) {
  const auto byte = static_cast<unsigned char>(text[0]);
  if (byte < 0x80) {
    return byte >= 0x20 && byte != 0x7F ? 1 : 0;
  }
  std::size_t length = 0;
  char32_t code = 0;
  if ((byte & 0xE0) == 0xC0) {
    length = 2;
    code = byte & 0x1F;
  } else if ((byte & 0xF0) == 0xE0) {
    length = 3;
    code = byte & 0x0F;
  } else if ((byte & 0xF8) == 0xF0) {
    length = 4;
    code = byte & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) {
      return 0;
    }
    code = code << 6 | (next & 0x3F);
  }
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool overlong = code < kShortest[length];
  const bool c1_control = code >= 0x80 && code <= 0x9F;
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return overlong || c1_control || surrogate || code > 0x10FFFF ? 0 : length;
}

}  // namespace

std::string Printable(std::string_view line) {
  std::string out;
  while (!line.empty()) {
    const std::size_t length = PrintableLength(line);
    if (length == 0) {
      fmt::format_to(std::back_inserter(out), "\\x{:02X}", static_cast<unsigned char>(line[0]));
      line.remove_prefix(1);
    } else {
      out.append(line.substr(0, length));
      line.remove_prefix(length);
    }
  }
  return out;
}

std::string Quoted(std::string_view text) {
  if (text.size() <= kLongestQuote) {
    return Printable(text);
  }
  return Printable(text.substr(0, kLongestQuote)) + "...";
}

std::string Echoed(std::string_view value) {
  std::string shown = Quoted(value);
  if (!value.empty() && value.find_first_of(" \t'\"") == std::string_view::npos) {
    return shown;
  }
  std::string quoted = "'";
  for (const char c : shown) {
    if (c == '\'') {
      quoted += '\\';
    }
    quoted += c;
  }
  return quoted + "'";
}

std::string ListNames(std::vector<std::string_view> names, std::string_view conjunction) {
  if (names.empty()) {
    return {};
  }
  const std::string_view last = names.back();
  names.pop_back();
  std::string listed;
  for (const std::string_view name : names) {
    listed += fmt::format("{}{}", listed.empty() ? "" : ", ", name);
  }
  return listed.empty() ? std::string(last) : fmt::format("{} {} {}", listed, conjunction, last);
}

void Say(std::string_view line) {
  // Standard error that cannot be written has nobody to tell: its failure is not thrown.
  const std::string said = "fmnoise: " + Printable(line) + "\n";
  const int own = OwnStandardError();
  if (own == STDERR_FILENO) {
    std::fwrite(said.data(), 1, said.size(), stderr);
    return;
  }
  for (std::string_view left = said; !left.empty();) {
    const ssize_t written = ::write(own, left.data(), left.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    left.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace host
