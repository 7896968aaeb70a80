// Every row of the options table by every route its row names: the command line by its name,
// the page's run() by its run field and a link by its link field. A value is taken or refused
// with the same line by each, and a name that no row has is refused by name, with the names
// that the table gives.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/command_line/command_line.h"
#include "host/plan/run_options.h"
#include "host/web/page_run.h"

namespace {

using host::PageField;
using host::RunOption;
using Kind = PageField::Kind;

// The line that refuses a headless run of these arguments, or "" for one that is taken.
std::string CommandLineRefusal(std::vector<std::string> args) {
  args.insert(args.begin(), "--headless");
  const host::CommandLine line = host::ReadCommandLine(args);
  EXPECT_EQ(line.exit_status.value_or(2), 2) << line.message;
  return line.exit_status ? line.message : "";
}

template <typename Plan>
std::string Refusal(Plan plan) {
  try {
    plan();
    return "";
  } catch (const host::PlanRefusal& refusal) {
    EXPECT_EQ(refusal.status(), 2) << refusal.what();
    return refusal.what();
  }
}
std::string RunRefusal(const std::vector<PageField>& fields) {
  return Refusal([&] { host::RunPlanOf(fields); });
}
std::string LinkRefusal(const std::string& fragment) {
  return Refusal([&] { host::LinkPlan(fragment); });
}

// A value as a link's fragment carries it: every byte but letters and digits as %XX.
std::string PercentEncoded(std::string_view value) {
  std::string encoded;
  for (const char c : value) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    encoded += plain ? std::string(1, c) : fmt::format("%{:02X}", static_cast<unsigned char>(c));
  }
  return encoded;
}

// What the page's routes can set of a plan, to hold the routes' plans against each other.
std::string Facts(const host::RunPlan& plan) {
  std::string facts = fmt::format("speed {} core {}", plan.speed, plan.opl->name);
  for (const host::Moment& stop : plan.stops) {
    facts += " stop " + host::FormatMoment(stop);
  }
  for (const host::ScriptedKey& key : plan.keys.keys) {
    facts += fmt::format(" key {}:{:02X}{:02X}", host::FormatMoment(key.when), key.key.character,
                         key.key.scan);
  }
  return facts;
}

// A value that each row the page takes accepts, for its routes to carry.
const std::map<std::string_view, std::string> kTaken = {
    {"--seconds", "2.5"}, {"--passes", "40"}, {"--keys", "p3:K,1s:Esc"},
    {"--speed", "0.5"},   {"--opl", "woody"},
};

TEST(OptionRoutes, EveryRowTakesAndRefusesAValueWithOneLineByEveryRouteItNames) {
  for (const RunOption& option : host::RunOptions()) {
    const std::string name(option.name);
    const std::string run_field(option.run_field);
    const std::string link_field(option.link_field);
    SCOPED_TRACE(name);
    if (option.shape == RunOption::Shape::Flag) {
      EXPECT_EQ(CommandLineRefusal({name}), "");
      EXPECT_TRUE(run_field.empty() && link_field.empty()) << "the page's fields take values";
      continue;
    }
    const std::string empty = CommandLineRefusal({name, ""});
    EXPECT_EQ(empty, name + " '': an empty value");
    const std::string twice = CommandLineRefusal({name, "a", name, "b"});
    if (option.shape == RunOption::Shape::Value) {
      EXPECT_EQ(twice, name + ": given 2 times; it takes one value");
    }
    // The command line cannot carry a NUL; the page's routes refuse it with this line.
    const std::string nul = name + " 1\\x00x: a NUL byte, which no value holds";
    if (run_field.empty() && link_field.empty()) {
      continue;
    }
    ASSERT_TRUE(kTaken.contains(option.name)) << "give kTaken a value the row takes";
    const std::string taken = kTaken.at(option.name);
    const host::CommandLine line = host::ReadCommandLine({"--headless", name, taken});
    ASSERT_FALSE(line.exit_status) << line.message;
    if (!run_field.empty()) {
      SCOPED_TRACE("run({" + run_field + "})");
      EXPECT_EQ(Facts(host::RunPlanOf({{run_field, taken}})), Facts(line.plan));
      EXPECT_EQ(RunRefusal({{run_field, ""}}), empty);
      EXPECT_EQ(RunRefusal({{run_field, std::string("1\0x", 3)}}), nul);
      EXPECT_EQ(RunRefusal({{run_field, "true", Kind::Boolean}}),
                run_field + ": true is not text or a number");
      EXPECT_EQ(RunRefusal({{run_field, "an array", Kind::Other}}),
                run_field + ": an array is not text or a number");
    }
    if (!link_field.empty()) {
      SCOPED_TRACE("#" + link_field + "=");
      EXPECT_EQ(Facts(host::LinkPlan(link_field + "=" + PercentEncoded(taken))), Facts(line.plan));
      EXPECT_EQ(LinkRefusal(link_field + "="), empty);
      EXPECT_EQ(LinkRefusal(link_field + "=1%00x"), nul);
      EXPECT_EQ(LinkRefusal(link_field + "=a&" + link_field + "=b"), twice);
    }
  }
}

// The table of bad values that the page's own test reads too: each refused with one line by the
// command line, run() and, where the row takes one, a link.
TEST(OptionRoutes, ABadValueIsRefusedWithTheSameLineOnTheCommandLineInRunAndInALink) {
  std::ifstream table(FMNOISE_SOURCE_DIR "/tests/bad_options.tsv");
  ASSERT_TRUE(table) << "tests/bad_options.tsv";
  int cases = 0;
  for (std::string row; std::getline(table, row);) {
    if (row.empty() || row.starts_with('#')) {
      continue;
    }
    std::istringstream fields(row);
    std::string field;
    std::string value;
    std::string line;
    ASSERT_TRUE(std::getline(fields, field, '\t') && std::getline(fields, value, '\t') &&
                std::getline(fields, line))
        << row;
    SCOPED_TRACE(row);
    ++cases;
    const RunOption* option = host::RunOptionByField(&RunOption::run_field, field);
    ASSERT_NE(option, nullptr) << "not a field of run()";
    EXPECT_EQ(CommandLineRefusal({std::string(option->name), value}), line);
    EXPECT_EQ(RunRefusal({{field, value}}), line);
    if (!option->link_field.empty()) {
      EXPECT_EQ(LinkRefusal(std::string(option->link_field) + "=" + PercentEncoded(value)), line);
    }
  }
  EXPECT_GT(cases, 0);
}

TEST(OptionRoutes, ANameThatNoRowHasAndAValueOfAnotherKindAreRefusedByName) {
  const std::string run_fields = fmt::format(
      "{}, trace, audio", fmt::join(host::RunOptionFields(&RunOption::run_field), ", "));
  const std::string link_fields =
      fmt::format("{}", fmt::join(host::RunOptionFields(&RunOption::link_field), ", "));
  const std::pair<std::vector<PageField>, std::string> runs[] = {
      {{{"second", "0.05", Kind::Number}}, "second: not an option of run() (" + run_fields + ")"},
      // An option of the command line that run() does not take.
      {{{"rate", "44100"}}, "rate: not an option of run() (" + run_fields + ")"},
      {{{"core", "mame"}}, "core: not an option of run() (" + run_fields + ")"},
      {{{std::string("sec\0onds", 8), "1"}},
       "sec\\x00onds: not an option of run() (" + run_fields + ")"},
      {{{"", "1"}}, "'': not an option of run() (" + run_fields + ")"},
      {{{"seconds", "1"}, {"my keys", "p1:K"}},
       "'my keys': not an option of run() (" + run_fields + ")"},
      // The outputs that run() gives back in memory are asked for by true.
      {{{"trace", "yes"}}, "trace: 'yes' is not true or false"},
      {{{"audio", "1", Kind::Number}}, "audio: 1 is not true or false"},
      {{{"audio", "null", Kind::Other}}, "audio: null is not true or false"},
      {{{"speed", "2 ", Kind::Text}}, "--speed '2 ': not a speed from 0.001 to 1000"},
  };
  for (const auto& [fields, line] : runs) {
    EXPECT_EQ(RunRefusal(fields), line);
  }
  const std::pair<std::string, std::string> links[] = {
      {"core=mame&volume=3", "volume: not a field of a link (" + link_fields + ")"},
      {"seconds=3", "seconds: not a field of a link (" + link_fields + ")"},
      {"opl=mame", "opl: not a field of a link (" + link_fields + ")"},
      {"co%00re=mame", "co\\x00re: not a field of a link (" + link_fields + ")"},
      {"core=serial%3A%2Fdev%2FttyUSB0", "--opl serial:/dev/ttyUSB0: the page has no serial line"},
  };
  for (const auto& [fragment, line] : links) {
    EXPECT_EQ(LinkRefusal(fragment), line) << fragment;
  }
}

}  // namespace
