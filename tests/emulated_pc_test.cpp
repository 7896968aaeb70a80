#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "pc_fixture.h"

namespace {

using testing_support::PcFixture;

// Hears only the mode sets and the end.
class ModeLog : public machine::OperationObserver {
 public:
  void ModeSet(std::uint64_t, std::uint8_t mode) override { events.push_back(mode); }
  void ErrorStopped(std::uint64_t, int number) override { events.push_back(1000 + number); }
  void ProgramEnded(std::uint64_t, int status) override { events.push_back(2000 + status); }
  std::vector<int> events;
};

TEST(EmulatedPc, SetTextModeAfterVga13MakesBothSetsAndTheEndRestoresModeThree) {
  PcFixture f;
  ModeLog log;
  f.pc->AddObserver(log);
  f.pc->RunCommand("VGA13");
  f.pc->FrameBufferWrite(100, 7);
  f.pc->SetTextMode();
  EXPECT_EQ(f.pc->video().mode(), machine::kModeText80Grey);
  EXPECT_EQ(f.pc->video().cursor().row, 0);
  EXPECT_EQ(f.pc->video().cursor().column, 0);
  f.pc->ConsolePrint("page");
  EXPECT_EQ(f.EndStatus([&] { f.pc->EndProgram(); }), 0);
  EXPECT_EQ(log.events, (std::vector<int>{0x13, 0x10, 0x02, 0x03, 2000}));
  // The screen as it stood at the end, before mode 3 cleared it.
  EXPECT_EQ(f.pc->final_text_screen()[0].character, 'p');
  EXPECT_EQ(f.pc->video().text()[0].character, ' ');
}

TEST(EmulatedPc, ErrorStopPrintsItsLineOnANewRowInLightGreyAndEndsWithStatusOne) {
  PcFixture f;
  ModeLog log;
  f.pc->AddObserver(log);
  f.pc->SetTextMode();
  f.pc->ConsolePrint("x");
  EXPECT_EQ(f.EndStatus([&] { f.pc->ErrorStop(-7); }), 1);
  EXPECT_EQ(f.pc->error_line(), "Error-7  at pgm-ctr: 3 ");
  const machine::TextScreen& screen = f.pc->final_text_screen();
  EXPECT_EQ(screen[machine::kTextColumns].character, 'E');
  EXPECT_EQ(screen[machine::kTextColumns].attribute, machine::kLightGreyOnBlack);
  EXPECT_EQ(log.events, (std::vector<int>{0x10, 0x02, 1000 - 7, 0x03, 2001}));
}

TEST(EmulatedPc, FrameBufferTakesBytesAtFoldedOffsetsAndStopsOnValuesOutOfRange) {
  PcFixture f;
  f.pc->FrameBufferWrite(-1, 255);
  f.pc->FrameBufferWrite(-32768, 1);
  f.pc->FrameBufferWrite(63999.5, 2.4);  // ties to even: 64000, value 2
  EXPECT_EQ(f.pc->video().graphics()[65535], 255);
  EXPECT_EQ(f.pc->video().graphics()[32768], 1);
  EXPECT_EQ(f.pc->video().graphics()[64000], 2);
  for (const auto& [offset, value] :
       {std::pair{0.0, 256.0}, {0.0, -1.0}, {65536.0, 0.0}, {-32769.0, 0.0}, {1e12, 0.0}}) {
    PcFixture g;
    EXPECT_EQ(g.EndStatus([&] { g.pc->FrameBufferWrite(offset, value); }), 1);
    EXPECT_TRUE(g.pc->error_line().starts_with("Error 6 ")) << offset << " " << value;
  }
}

TEST(EmulatedPc, PortWriteSendsTheLowByteOfTheSixteenBitValue) {
  PcFixture f;
  f.pc->PortWrite(0x388, 0xB0);
  f.pc->PortWrite(0x389, -224.0);  // 0xFF20: low byte 0x20
  EXPECT_EQ(f.pc->fm_chip().registers()[0xB0], 0x20);
  EXPECT_EQ(f.pc->PortRead(0x389), 0x06);  // an idle YM3812's status
  EXPECT_EQ(f.pc->PortRead(0x201), 0xFF);  // nothing decodes the port
  EXPECT_EQ(f.EndStatus([&] { f.pc->PortWrite(0x389, 32768); }), 1);
  EXPECT_TRUE(f.pc->error_line().starts_with("Error 6 "));
}

TEST(EmulatedPc, OperationsCostTheirTableTimeDividedBySpeed) {
  for (const double speed : {1.0, 4.0}) {
    machine::PcConfig config;
    config.costs = machine::CostTable::AtSpeed(speed);
    PcFixture f(config);
    f.pc->PortWrite(0x388, 1);     // 1 us
    f.pc->PortRead(0x389);         // 1 us
    f.pc->FrameBufferWrite(0, 0);  // 2 us
    f.pc->KeyPoll();               // 20 us
    f.pc->CpuDelay(11);            // 132 us
    f.pc->RandomUnit();            // free
    f.pc->ConsolePrint("free");
    EXPECT_EQ(f.pc->clock().now_ns(), static_cast<std::uint64_t>(156'000 / speed)) << speed;
  }
}

TEST(EmulatedPc, RandomUnitIsTheSameFixedSequenceOfThirtyOneBitValuesBelowOne) {
  PcFixture a;
  PcFixture b;
  std::set<double> seen;
  for (int i = 0; i < 200'000; ++i) {
    const double value = a.pc->RandomUnit();
    ASSERT_EQ(value, b.pc->RandomUnit());
    ASSERT_GE(value, 0.0);
    ASSERT_LT(value, 1.0);
    const double scaled = std::ldexp(value, 31);
    ASSERT_EQ(scaled, std::floor(scaled));
    seen.insert(value);
  }
  EXPECT_GT(seen.size(), 199'000u);  // no short cycle
}

}  // namespace
