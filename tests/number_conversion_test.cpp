#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "machine/machine.h"
#include "recording_machine.h"

namespace {

struct Case {
  double value;
  std::optional<std::int32_t> int16;
  std::optional<std::int32_t> int32;
};

TEST(NumberConversion, RoundsToNearestTiesToEvenAndRejectsOutOfRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {0.5, 0, 0},
      {1.5, 2, 2},
      {2.5, 2, 2},
      {-0.5, 0, 0},
      {-1.5, -2, -2},
      {-2.5, -2, -2},
      {254.49, 254, 254},
      {32767.49, 32767, 32767},
      {32767.5, std::nullopt, 32768},  // the tie goes to the even 32768, out of 16-bit range
      {-32768.5, -32768, -32768},      // the tie goes to the even -32768, still in range
      {-32769, std::nullopt, -32769},
      {65535, std::nullopt, 65535},
      {2147483647.5, std::nullopt, std::nullopt},
      {nan, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const auto as16 = machine::RoundToInt16(c.value);
    ASSERT_EQ(as16.has_value(), c.int16.has_value());
    if (as16) {
      EXPECT_EQ(*as16, *c.int16);
    }
    EXPECT_EQ(machine::RoundToInt32(c.value), c.int32);
  }
}

TEST(NumberConversion, OverflowInTheProgramsArithmeticIsErrorSix) {
  testing_support::RecordingMachine m;
  EXPECT_THROW(m.ToInteger16(40000.0), machine::ProgramEnded);
  EXPECT_EQ(m.log.back(), "error 6");
}

}  // namespace
