#include <gtest/gtest.h>

#include <cmath>

#include "machine/raster_timing.h"
#include "pc_fixture.h"

namespace {

using machine::Rgb;
using testing_support::PcFixture;

TEST(Dac, TakesAnIndexThenRedGreenBlueAndMovesOnAfterBlue) {
  PcFixture f;
  f.pc->PortWrite(0x3C8, 255);
  for (const int level : {1, 2, 3, 0x44, 0x45, 0xFF}) {
    f.pc->PortWrite(0x3C9, level);
  }
  const machine::Palette& palette = f.pc->video().dac().palette();
  EXPECT_EQ(palette[255], (Rgb{1, 2, 3}));
  EXPECT_EQ(palette[0], (Rgb{0x04, 0x05, 0x3F}));  // wrapped to entry 0; 6 bits a level
  f.pc->PortWrite(0x3C8, 7);                       // a new index starts again at red
  f.pc->PortWrite(0x3C9, 9);
  EXPECT_EQ(f.pc->video().dac().palette()[7].red, 9);
}

TEST(Dac, ModeSetsLoadTheirDefaultPalettes) {
  PcFixture f;
  f.pc->RunCommand("VGA13");
  const machine::Palette& palette = f.pc->video().dac().palette();
  EXPECT_EQ(palette[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(palette[2], (Rgb{0, 42, 0}));
  EXPECT_EQ(palette[4], (Rgb{42, 0, 0}));
  EXPECT_EQ(palette[7], (Rgb{42, 42, 42}));
  EXPECT_EQ(palette[15], (Rgb{63, 63, 63}));
  EXPECT_EQ(palette[16], (Rgb{0, 0, 0}));  // the grey ramp 16..31
  EXPECT_EQ(palette[31], (Rgb{63, 63, 63}));
  EXPECT_EQ(palette[255], (Rgb{0, 0, 0}));
  f.pc->PortWrite(0x3C8, 0);
  for (int i = 0; i < 3; ++i) {
    f.pc->PortWrite(0x3C9, 30);
  }
  f.pc->SetTextMode();  // back to the text colours: entry 0x14 is the EGA's brown
  EXPECT_EQ(f.pc->video().dac().palette()[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(f.pc->video().dac().palette()[0x14], (Rgb{42, 21, 0}));
  EXPECT_EQ(f.pc->video().dac().palette()[0x3F], (Rgb{63, 63, 63}));
}

TEST(RasterTiming, SyncPulseIsLines412And413OfEachFrame) {
  constexpr double kLineNs = 1e12 / (70086.0 * 449);
  for (const std::uint64_t frame : {0ull, 1ull, 70086ull, 252'309'600ull}) {  // up to an hour
    const double start = frame * 1e12 / 70086.0;
    EXPECT_EQ(machine::FrameStartNs(frame), static_cast<std::uint64_t>(std::ceil(start)));
    EXPECT_EQ(machine::FrameAt(machine::FrameStartNs(frame)), frame);
    if (frame > 0) {
      EXPECT_EQ(machine::FrameAt(machine::FrameStartNs(frame) - 1), frame - 1);
    }
    const auto at = [&](double lines) {
      return static_cast<std::uint64_t>(start + lines * kLineNs);
    };
    const machine::SyncPulse pulse = machine::SyncPulseOf(frame);
    const auto in_sync = [&](std::uint64_t t) { return t >= pulse.first_ns && t <= pulse.last_ns; };
    EXPECT_FALSE(in_sync(at(411.9)));
    EXPECT_TRUE(in_sync(at(412.1)));
    EXPECT_TRUE(in_sync(at(413.9)));
    EXPECT_FALSE(in_sync(at(414.1)));
    EXPECT_FALSE(in_sync(at(200)));
  }
}

TEST(StatusPort, ARetraceWaitTakesTheVirtualTimeARealCardWould) {
  PcFixture f;
  // Poll 0x3DA as the flash does, from time 0: the first set bit comes 412 lines in.
  int reads = 0;
  while (!(f.pc->PortRead(0x3DA) & 0x08)) {
    ++reads;
  }
  const std::uint64_t sync_start = machine::FrameStartNs(1) * 412 / 449;
  EXPECT_GE(f.pc->clock().now_ns(), sync_start);
  EXPECT_LT(f.pc->clock().now_ns(), sync_start + 2'000);
  EXPECT_EQ(reads, static_cast<int>((f.pc->clock().now_ns() - 1'000) / 1'000));
}

class FrameLog : public machine::FrameObserver {
 public:
  void FrameStarted(const machine::Frame& frame) override {
    numbers.push_back(frame.number);
    times.push_back(frame.time_ns);
    modes.push_back(frame.mode);
    entry0.push_back(frame.palette[0]);
    pixel.push_back(frame.graphics[0]);
  }
  std::vector<std::uint64_t> numbers;
  std::vector<std::uint64_t> times;
  std::vector<std::uint8_t> modes;
  std::vector<Rgb> entry0;
  std::vector<std::uint8_t> pixel;
};

TEST(Frames, EachFrameShowsWhatStoodAtTheStartOfItsActiveDisplay) {
  PcFixture f;
  FrameLog frames;
  f.pc->AddFrameObserver(frames);
  f.pc->RunCommand("VGA13");  // at time 0: frame 0 is taken before it, in text mode
  // Busy until just before frame 1, then change the palette and a pixel.
  f.pc->CpuDelay(static_cast<int>(machine::FrameStartNs(1) / 12'000));
  f.pc->PortWrite(0x3C8, 0);
  f.pc->PortWrite(0x3C9, 30);
  f.pc->PortWrite(0x3C9, 30);
  f.pc->PortWrite(0x3C9, 30);
  f.pc->FrameBufferWrite(0, 9);
  f.pc->CpuDelay(static_cast<int>(machine::FrameStartNs(1) / 12'000));
  f.pc->HideKeyLine();  // the next operation shows the frames that began meanwhile
  ASSERT_EQ(frames.numbers, (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(frames.times[1], machine::FrameStartNs(1));
  EXPECT_EQ(frames.modes, (std::vector<std::uint8_t>{0x03, 0x13, 0x13}));
  EXPECT_EQ(frames.entry0[1], (Rgb{0, 0, 0}));  // the change came after frame 1 began
  EXPECT_EQ(frames.entry0[2], (Rgb{30, 30, 30}));
  EXPECT_EQ(frames.pixel[2], 9);
}

}  // namespace
