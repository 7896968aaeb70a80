#include <gtest/gtest.h>

#include "program/control/program.h"
#include "recording_machine.h"

namespace {

using testing_support::RecordingMachine;

// A draw r whose product with `span` has the whole part `whole`.
double DrawFor(int whole, int span) {
  return (whole + 0.5) / span;
}

struct FallerRig {
  RecordingMachine machine;
  program::SharedCells shared;
  display::FrameBuffer frame_buffer{machine, shared};
  display::Faller faller{machine, shared, frame_buffer};

  void Spawn(int column, int slowness) {
    machine.randoms = {DrawFor(column, 317), DrawFor(slowness - 1, 6), 0.5};
    faller.SpawnFaller();
  }
  // The frame-buffer stores of the log as (offset, value).
  std::vector<std::pair<int, int>> Stores() const {
    std::vector<std::pair<int, int>> stores;
    for (const std::string& line : machine.log) {
      if (line.starts_with("fb ")) {
        const std::size_t space = line.find(' ', 3);
        stores.push_back(
            {std::stoi(line.substr(3, space - 3)), std::stoi(line.substr(space + 1), nullptr, 16)});
      }
    }
    return stores;
  }
};

TEST(Faller, TheFirstMoveClearsRow6AndDrawsRows7To14BottomFirstInStripes) {
  FallerRig rig;
  rig.Spawn(100, 2);
  rig.faller.StepFaller();  // both countdowns start at 0: the first pass moves
  std::vector<std::pair<int, int>> expected = {{6 * 320 + 104, 0}, {6 * 320 + 105, 0}};
  for (const int column : {104, 105}) {
    for (int row = 14; row >= 7; --row) {
      expected.push_back({row * 320 + column, row % 2 ? 7 : 4});
    }
  }
  EXPECT_EQ(rig.Stores(), expected);
  EXPECT_EQ(rig.faller.fallerY, 15);
}

TEST(Faller, AnObjectAtColumn316WrapsToColumns0And1OfTheRowBelow) {
  FallerRig rig;
  rig.Spawn(316, 1);
  rig.faller.StepFaller();
  const auto stores = rig.Stores();
  ASSERT_EQ(stores.size(), 18u);
  EXPECT_EQ(stores[0].first, 7 * 320 + 0);  // (320, 6) is (0, 7)
  EXPECT_EQ(stores[1].first, 7 * 320 + 1);
  EXPECT_EQ(stores[2].first, 15 * 320 + 0);  // (320, 14) is (0, 15)
  EXPECT_EQ(stores[10].first, 15 * 320 + 1);
  // The landing erase uses the same formula, so the wrapped object is removed cleanly.
  rig.faller.fallerY = 146;
  rig.faller.moveDivider = 1;
  rig.faller.fallerTick = 1;
  rig.machine.log.clear();
  rig.faller.StepFaller();
  const auto landing = rig.Stores();
  ASSERT_EQ(landing.size(), 2u + 16u + 16u);
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(landing[18 + i].first, landing[2 + i].first);
    EXPECT_EQ(landing[18 + i].second, 0);
  }
  EXPECT_EQ(rig.shared.impactPending, "K");
  EXPECT_EQ(rig.faller.fallerLanded, -1);
  EXPECT_EQ(rig.faller.fallerY, 147);
}

TEST(Faller, MovesComeEveryThreeTimesSlownessPasses) {
  for (int slowness = 1; slowness <= 6; ++slowness) {
    FallerRig rig;
    rig.Spawn(10, slowness);
    rig.faller.fallerTick = slowness;  // as a previous object of the same speed left it
    std::vector<int> moves;
    for (int pass = 1; pass <= 40; ++pass) {
      const float before = rig.faller.fallerY;
      rig.faller.StepFaller();
      if (rig.faller.fallerY != before) {
        moves.push_back(pass);
      }
    }
    ASSERT_GE(moves.size(), 2u) << slowness;
    EXPECT_EQ(moves[1] - moves[0], 3 * slowness) << slowness;
  }
}

TEST(Faller, RespawnDelayDependsOnTheSpeedClassAndThePauseHoldsItBack) {
  const int delays[] = {300, 600, 900, 10000, 10000, 1800};
  for (int slowness = 1; slowness <= 6; ++slowness) {
    FallerRig rig;
    rig.Spawn(0, slowness);
    EXPECT_EQ(rig.faller.respawnDelay, delays[slowness - 1]);
    rig.faller.fallerLanded = -1;
    // The landing pass counts as the first: the spawn comes respawnDelay - 1 passes after it.
    int passes = 0;
    rig.machine.log.clear();
    while (rig.machine.log.empty()) {
      rig.faller.RespawnTick();
      ++passes;
    }
    EXPECT_EQ(passes, delays[slowness - 1]) << slowness;
    EXPECT_EQ(rig.faller.fallerLanded, 0);
  }

  FallerRig paused;
  paused.Spawn(0, 1);
  paused.machine.log.clear();
  paused.faller.fallerLanded = -1;
  paused.shared.spawnPaused = 1;
  for (int pass = 0; pass < 3 * 300; ++pass) {
    paused.faller.RespawnTick();
  }
  EXPECT_TRUE(paused.machine.log.empty());  // three run-outs, no spawn
  paused.shared.spawnPaused = 0;
  for (int pass = 0; pass < 299; ++pass) {
    paused.faller.RespawnTick();
  }
  EXPECT_TRUE(paused.machine.log.empty());
  paused.faller.RespawnTick();  // the next run-out spawns
  EXPECT_EQ(paused.machine.log.size(), 3u);
}

TEST(Faller, ALandingTriggersOnceInTheNextPassEvenWithKPressedThere) {
  RecordingMachine machine;
  control::Program program{machine};
  program.shared.retraceSync = -1;
  program.faller.fallerY = 146;
  program.faller.fallerSlowness = 1;
  program.faller.moveDivider = 1;
  program.faller.fallerTick = 1;
  const auto key_offs = [&machine] {
    // FmKeyOff's write: register 0xB0 := 0x00 right after a read-back of 0xB0.
    int count = 0;
    for (std::size_t i = 0; i + 5 < machine.log.size(); ++i) {
      if (machine.log[i] == "in 0389 06" && machine.log[i + 4] == "out 0389 00") {
        ++count;
      }
    }
    return count;
  };
  program.shared.keyText = "";
  program.PassSchedule();  // the landing pass
  EXPECT_EQ(program.shared.impactPending, "K");
  EXPECT_EQ(key_offs(), 0);
  machine.log.clear();
  program.shared.keyText = "K";
  program.PassSchedule();
  EXPECT_EQ(key_offs(), 1);
  EXPECT_EQ(program.shared.impactPending, "");
  machine.log.clear();
  program.shared.keyText = "";
  program.PassSchedule();
  EXPECT_EQ(key_offs(), 0);
}

}  // namespace
