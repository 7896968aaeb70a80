// What a simulated board received, checked: a run's writes among them, and the state they
// leave the chip in.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <span>
#include <vector>

#include "simulated_board.h"

namespace testing_support {

// Where the writes of a run (register and value, in bank 0) stand among those that arrived, one
// after another with nothing between them; the end when they are not there so.
template <typename Writes>
inline std::size_t FindWrites(const std::vector<BoardWrite>& arrived, const Writes& run) {
  return std::search(arrived.begin(), arrived.end(), run.begin(), run.end(),
                     [](const BoardWrite& got, const auto& sent) {
                       return got.bank == 0 && got.reg == sent.reg && got.value == sent.value;
                     }) -
         arrived.begin();
}

// Whatever the chip held before, these writes leave every voice of both banks of a YMF262 (the
// one of a YM3812) keyed off with both operators at the lowest level, and a YMF262 out of its
// OPL3 mode.
inline void ExpectSilenced(std::span<const BoardWrite> writes, const char* where) {
  std::map<std::pair<int, int>, int> chip;  // (bank, register) -> the last value written
  for (const BoardWrite& write : writes) {
    chip[{write.bank, write.reg}] = write.value;
  }
  const auto written = [&](int bank, int reg) {
    const auto found = chip.find({bank, reg});
    return found == chip.end() ? -1 : found->second;
  };
  for (int bank = 0; bank < 2; ++bank) {
    for (int voice = 0; voice < 9; ++voice) {
      const int key = written(bank, 0xB0 + voice);
      EXPECT_TRUE(key >= 0 && (key & 0x20) == 0)
          << where << ": bank " << bank << " voice " << voice;
      const int modulator = voice % 3 + 8 * (voice / 3);
      for (const int op : {modulator, modulator + 3}) {
        EXPECT_EQ(written(bank, 0x40 + op) & 0x3F, 0x3F)
            << where << ": bank " << bank << " operator " << op;
      }
    }
  }
  EXPECT_EQ(written(1, 0x05) & 0x01, 0) << where << ": the YMF262's OPL3 mode";
}

}  // namespace testing_support
