#include <gtest/gtest.h>

#include "host/plan/moment_syntax.h"

namespace {

using host::Moment;
using host::ParseMoment;

TEST(Moment, TimesAreExactNanosecondsAndPassesWholeNumbers) {
  const std::pair<const char*, Moment> cases[] = {
      {"0.000000001s", Moment::Time(1)},   {"1.5ms", Moment::Time(1'500'000)},
      {".25s", Moment::Time(250'000'000)}, {"3.s", Moment::Time(3'000'000'000)},
      {"0.0000000010s", Moment::Time(1)},  // a trailing zero is still exact
      {"p120", Moment::Pass(120)},         {"P7", Moment::Pass(7)},
  };
  for (const auto& [text, moment] : cases) {
    EXPECT_EQ(ParseMoment(text), moment) << text;
  }
}

TEST(Moment, MalformedMomentsSayWhy) {
  const std::pair<const char*, const char*> cases[] = {
      {"0.0000000001s", "is neither a pass (p12) nor a time (2.5s, 300ms)"},  // finer than 1 ns
      {"99999999999999999999s", "is neither a pass (p12) nor a time (2.5s, 300ms)"},
      {"1.2.3s", "is neither a pass (p12) nor a time (2.5s, 300ms)"},
      {"s", "is neither a pass (p12) nor a time (2.5s, 300ms)"},
      {"5", "is neither a pass (p12) nor a time (2.5s, 300ms)"},
      {"p", "is not a pass number"},
      {"p-3", "is not a pass number"},
      {"p0", "is pass 0, which reads no key (the first key read is p1)"},
  };
  for (const auto& [text, message] : cases) {
    try {
      ParseMoment(text);
      ADD_FAILURE() << text << " was accepted";
    } catch (const host::MomentError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

TEST(Moment, AFormattedMomentReadsBackAsItself) {
  for (const Moment moment : {Moment::Pass(1), Moment::Pass(927), Moment::Time(0),
                              Moment::Time(2'070'138'000), Moment::Time(UINT64_MAX)}) {
    EXPECT_EQ(ParseMoment(host::FormatMoment(moment)), moment) << host::FormatMoment(moment);
  }
  EXPECT_EQ(host::FormatMoment(Moment::Time(2'500'000'000)), "2.500000000s");
}

}  // namespace
