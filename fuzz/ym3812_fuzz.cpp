// libFuzzer: a stream of register writes, at gaps of up to about a quarter of a second, gives
// the same samples from the emulated YM3812 as from its reference, AdPlug's Nuked OPL3; ours
// is asked for them in pieces of the stream's own lengths.
#include <cstdint>
#include <cstdlib>
#include <random>

#include "adplug_nuked.h"
#include "machine/ym3812/chip.h"
#include "register_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing_support::RegisterStream stream;
  // Each write: a gap (a byte: up to 127 samples, or up to 127 * 97 with its top bit), a
  // register, a value.
  for (std::size_t at = 0; at + 3 <= size; at += 3) {
    stream.samples += (data[at] & 0x7F) * (data[at] & 0x80 ? 97 : 1);
    stream.writes.push_back({stream.samples, data[at + 1], data[at + 2]});
  }
  stream.samples += 2000;  // and the sound that the last writes leave
  testing_support::AdplugNuked reference;
  machine::ym3812::Chip ours;
  std::mt19937_64 pieces(size);
  if (testing_support::Play(ours, stream, &pieces) != testing_support::Play(reference, stream)) {
    std::abort();
  }
  return 0;
}
