#include "program/fm/register_programme.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace fm {

// Operator 1 is the modulator and operator 2 the carrier of voice 0.
const std::array<std::string_view, kTextItemCount> kTextItemTable = {
    // Register programme, block one.
    "&H20",
    "07",  // operator 1: tremolo/vibrato/sustain/KSR/multiple
    "&H23",
    "128+64+15",  // operator 2: the same; the number ends at "+", so 0x80 (tremolo)
    "&H40",
    "00",  // operator 1: key-scale level, output level (0 = loudest)
    "&H60",
    "&H72",  // operator 1: attack rate 7, decay rate 2
    "&H63",
    "&H72",  // operator 2: attack rate 7, decay rate 2
    "&H80",
    "&H22",  // operator 1: sustain level 2, release rate 2
    "&H83",
    "&H22",  // operator 2: sustain level 2, release rate 2
    "&H43",
    "00",  // operator 2: key-scale level, output level
    "&HE0",
    "0",  // operator 1: waveform 0, sine
    "&HE3",
    "3",  // operator 2: waveform 3, pulsed sine
    "-1",
    "-1",
    // Register programme, block two.
    "&HA0",
    "&H98",  // voice 0: frequency number, low 8 bits
    "&HC0",
    "15",  // voice 0: feedback 7, additive connection
    "&HBD",
    "015",  // rhythm mode off, drum keys 0x0F
    "&HB0",
    "&H1F",  // voice 0: key off, block 7, frequency number high bits 3
    "-1",
    "-1",
    // Display register list: the same fourteen pairs in the help page's order.
    "&H20",
    "07",
    "&H23",
    "128+64+15",
    "&H40",
    "00",
    "&H43",
    "00",
    "&H60",
    "&H72",
    "&H63",
    "&H72",
    "&H80",
    "&H22",
    "&H83",
    "&H22",
    "&HE0",
    "0",
    "&HE3",
    "3",
    "&HA0",
    "&H98",
    "&HB0",
    "&H1F",
    "&HC0",
    "15",
    "&HBD",
    "015",
    "-1",
    "-1",
};

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
bool IsDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

// The value of c as a digit of `radix`, or -1.
int DigitValue(char c, int radix) {
  int value = -1;
  if (IsDecimalDigit(c)) {
    value = c - '0';
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  }
  return value < radix ? value : -1;
}

// "&H1F", "&O17", "&Q17", "&B101", "&17": unsigned 16-bit digits, read as two's complement.
Number ParseRadixForm(std::string_view text) {
  int radix = 8;
  if (!text.empty()) {
    switch (text.front()) {
      case 'H':
      case 'h':
        radix = 16;
        text.remove_prefix(1);
        break;
      case 'B':
      case 'b':
        radix = 2;
        text.remove_prefix(1);
        break;
      case 'O':
      case 'o':
      case 'Q':
      case 'q':
        radix = 8;
        text.remove_prefix(1);
        break;
      default:
        break;  // radix 8, and this character is the first digit
    }
  }
  constexpr unsigned kLargest = 0xFFFF;
  unsigned value = 0;
  for (const char c : text) {
    const int digit = DigitValue(c, radix);
    if (digit < 0) {
      break;
    }
    value = value * radix + digit;
    if (value > kLargest) {
      return 0;
    }
  }
  return static_cast<Number>(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
}

// An optional sign, digits with at most one point, an optional exponent (E or D).
Number ParseDecimalForm(std::string_view text) {
  std::string number;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    number += text[i++];
  }
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (IsDecimalDigit(text[i])) {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    number += text[i];
  }
  if (!digits) {
    return 0;
  }
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::string exponent = "e";
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      exponent += text[j++];
    }
    const std::size_t first_digit = j;
    while (j < text.size() && IsDecimalDigit(text[j])) {
      exponent += text[j++];
    }
    if (j > first_digit) {
      number += exponent;
    }
  }
  return static_cast<Number>(std::strtod(number.c_str(), nullptr));
}

}  // namespace

Number ParseNumberPrefix(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  if (!text.empty() && text.front() == '&') {
    return ParseRadixForm(text.substr(1));
  }
  return ParseDecimalForm(text);
}

program::Text RegisterProgramme::ReadNextItem() {
  const std::int16_t position = machine_.ToInteger16(shared_.dataCursor);
  if (position < 0 || position >= kTextItemCount) {
    machine_.ErrorStop(machine::kErrorReadPastData);
  }
  shared_.dataCursor = shared_.dataCursor + 1;
  return program::Text(kTextItemTable[position]);
}

void RegisterProgramme::WriteBlock() {
  for (;;) {
    shared_.regText = ReadNextItem();
    shared_.valueText = ReadNextItem();
    if (shared_.regText == kBlockEnd) {
      return;  // the sentinel's value text is read but never looked at
    }
    shared_.regIndex = ParseNumberPrefix(shared_.regText);
    shared_.regValue = ParseNumberPrefix(shared_.valueText);
    access_.FmWriteRegister();
  }
}

void RegisterProgramme::LoadRegisterProgramme() {
  shared_.dataCursor = kProgrammeBlockOne;
  WriteBlock();
  shared_.dataCursor = kProgrammeBlockTwo;  // where block one's sentinel left it already
  WriteBlock();
}

}  // namespace fm
