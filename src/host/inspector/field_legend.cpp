#include "host/inspector/field_legend.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace host::inspector {
namespace {

using Kind = LegendEntry::Kind;

// Kept short: the panel's legend has two entries a line where a column is 57 characters wide.
constexpr std::array kLegend = std::to_array<LegendEntry>({
    {Kind::Field, "WSE", "waveform select", "1: on"},
    {Kind::Field, "CSM", "composite sine", "0/1"},
    {Kind::Field, "SEL", "note select", "0/1"},
    {Kind::Field, "DAM", "tremolo", "4.8 or 1 dB"},
    {Kind::Field, "DVB", "vibrato", "14 or 7 cents"},
    {Kind::Field, "RYT", "rhythm", "1: five drums"},
    {Kind::Field, "BD", "bass drum", "key"},
    {Kind::Field, "SD", "snare drum", "key"},
    {Kind::Field, "TOM", "tom-tom", "key"},
    {Kind::Field, "TC", "top cymbal", "key"},
    {Kind::Field, "HH", "hi-hat", "key"},
    {Kind::Field, "FNUM", "F-number", "0-1023"},
    {Kind::Field, "BLK", "block", "octave 0-7"},
    {Kind::Field, "KON", "key on", "1: sounds"},
    {Kind::Field, "FB", "feedback", "0-7"},
    {Kind::Field, "CON", "connection", "add or FM"},
    {Kind::Field, "w/s", "writes a second", ""},
    {Kind::Field, "MULT", "multiple", "x voice's Hz"},
    {Kind::Field, "KSR", "key scale rate", "0/1"},
    {Kind::Field, "EGT", "envelope type", "1: holds"},
    {Kind::Field, "VIB", "vibrato", "0/1"},
    {Kind::Field, "AM", "tremolo", "0/1"},
    {Kind::Field, "KSL", "key scale level", "dB/oct"},
    {Kind::Field, "TL", "total level", "dB"},
    {Kind::Field, "AR", "attack rate", "0-15"},
    {Kind::Field, "DR", "decay rate", "0-15"},
    {Kind::Field, "SL", "sustain level", "dB"},
    {Kind::Field, "RR", "release rate", "0-15"},
    {Kind::Field, "WS", "waveform", "0-3"},
    {Kind::Field, "ENV", "envelope", "2 s, dot: now"},
    {Kind::Field, "v", "voice", "0-8"},
    {Kind::Field, "op", "operator", "hex offset"},
    {Kind::Value, "m", "modulator", ""},
    {Kind::Value, "c", "carrier", ""},
    {Kind::Value, "add", "additive", "both sound"},
    {Kind::Value, "FM", "FM", "m modulates c"},
    {Kind::Value, "sine", "sine", ""},
    {Kind::Value, "half", "half sine", ""},
    {Kind::Value, "abs", "absolute sine", ""},
    {Kind::Value, "qtr", "quarter sine", ""},
    {Kind::Unit, "Hz", "hertz", "per second"},
    {Kind::Unit, "kHz", "kilohertz", "1000 Hz"},
    {Kind::Unit, "dB", "decibels", ""},
    {Kind::Unit, "dBFS", "decibels", "0: full scale"},
    {Kind::Unit, "ms", "milliseconds", ""},
    {Kind::Unit, "s", "seconds", ""},
});

}  // namespace

std::span<const LegendEntry> Legend() {
  return kLegend;
}

const LegendEntry* LegendFor(std::string_view name) {
  const auto found = std::find_if(kLegend.begin(), kLegend.end(),
                                  [&](const LegendEntry& entry) { return entry.name == name; });
  return found == kLegend.end() ? nullptr : &*found;
}

std::string LegendText(const LegendEntry& entry) {
  std::string text(entry.name);
  text.resize(std::max<std::size_t>(text.size(), 4), ' ');
  text += ' ';
  text += entry.words;
  if (!entry.unit.empty()) {
    text += ", ";
    text += entry.unit;
  }
  return text;
}

std::string_view WordsFor(std::string_view name) {
  const LegendEntry* entry = LegendFor(name);
  if (entry == nullptr) {
    std::abort();
  }
  return entry->words;
}

}  // namespace host::inspector
