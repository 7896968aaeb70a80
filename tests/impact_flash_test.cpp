#include <gtest/gtest.h>

#include <map>

#include "program/control/program.h"
#include "recording_machine.h"

namespace {

using testing_support::RecordingMachine;

// What a flash did in one pass: palette entries written as "E=r,g,b", in order.
using PaletteLog = std::map<int, std::vector<std::string>>;

struct FlashRig {
  // Runs passes 1..last of the flash schedule (impact test, then the step), with impacts in the
  // given passes, and gives the palette writes by pass.
  PaletteLog Run(int last, std::vector<int> impacts) {
    PaletteLog palette;
    shared.retraceSync = -1;
    for (int pass = 1; pass <= last; ++pass) {
      if (std::find(impacts.begin(), impacts.end(), pass) != impacts.end()) {
        shared.flashActive = -1;  // what the impact trigger does to the flash
        shared.flashCycles = 2;
      }
      machine.log.clear();
      if (shared.flashActive != 0) {
        flash.StepImpactFlash();
      }
      std::vector<int> levels;
      for (const std::string& line : machine.log) {
        if (line.starts_with("out 03C")) {
          levels.push_back(std::stoi(line.substr(9), nullptr, 16));
        }
      }
      for (std::size_t i = 0; i + 4 <= levels.size(); i += 4) {
        palette[pass].push_back(
            fmt::format("{}={},{},{}", levels[i], levels[i + 1], levels[i + 2], levels[i + 3]));
      }
    }
    return palette;
  }

  RecordingMachine machine;
  program::SharedCells shared;
  display::FrameBuffer frame_buffer{machine, shared};
  display::ImpactFlash flash{shared, frame_buffer};
};

// The passes, counted from the impact, at which a flash that starts from rest lights up.
PaletteLog ExpectedFlash(int offset, int lit_phases) {
  PaletteLog expected;
  for (int phase = 0; phase < lit_phases; ++phase) {
    const int light_up = offset + 200 * phase;
    expected[light_up] = {"2=0,28,0"};
    for (int fade = 1; fade <= 9; ++fade) {
      const int level = 31 - fade;
      expected[light_up + 10 * fade] = {fmt::format("0={},{},{}", level, level, level)};
    }
    expected[light_up + 100] = {"2=0,14,0", "0=0,0,0"};
  }
  return expected;
}

TEST(ImpactFlash, TheFirstFlashLightsUpInItsOwnPassAndOneFromRestAfterAHundred) {
  FlashRig rig;
  EXPECT_EQ(rig.Run(700, {1}), ExpectedFlash(1, 3));
  EXPECT_EQ(rig.shared.flashActive, 0);
  EXPECT_EQ(rig.flash.flashRed, 21);
  // The next flash starts from rest: dark steps at 10..90, the light-up at 100.
  EXPECT_EQ(rig.Run(700, {1}), ExpectedFlash(100, 3));
}

TEST(ImpactFlash, AnImpactDuringAFlashCountsThreeLitEndsFromItself) {
  // Before the first end of a lit phase (pass 101) it changes nothing.
  EXPECT_EQ(FlashRig().Run(900, {1, 50}), ExpectedFlash(1, 3));
  // After one end it adds one dark-and-lit cycle.
  EXPECT_EQ(FlashRig().Run(900, {1, 150}), ExpectedFlash(1, 4));
  // An impact in the pass of an end of a lit phase comes first, so that end still counts.
  EXPECT_EQ(FlashRig().Run(900, {1, 301}), ExpectedFlash(1, 4));
}

TEST(ImpactFlash, TheLightUpWritesTheGroundThenWaitsForTheRetrace) {
  FlashRig rig;
  rig.shared.retraceSync = -1;
  rig.shared.flashActive = -1;
  rig.machine.port_reads = {0x00, 0x00, 0x08};  // two reads before the retrace shows
  rig.flash.StepImpactFlash();
  const std::vector<std::string> expected = {"out 03C8 02", "out 03C9 00", "out 03C9 1C",
                                             "out 03C9 00", "in 03DA 00",  "in 03DA 00",
                                             "in 03DA 08"};
  EXPECT_EQ(rig.machine.log, expected);
}

}  // namespace
