// The whole demonstration, headless, read back from its machine trace pass by pass.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "run_binary.h"
#include "trace_reader.h"

namespace {

using testing_support::ParseTrace;
using testing_support::TraceEvent;

struct Pass {
  std::vector<TraceEvent> events;           // from its key read (pass 0: from power-on) to the next
  std::vector<std::pair<int, int>> writes;  // FM (register, value) pairs
  int draws = 0;
  std::string key;
};

std::vector<Pass> SplitIntoPasses(const std::vector<TraceEvent>& events) {
  std::vector<Pass> passes(1);
  int selected = -1;
  for (const TraceEvent& e : events) {
    if (e.text == "key" || e.text.starts_with("key ")) {
      passes.emplace_back();
      passes.back().key = e.text;
    }
    Pass& pass = passes.back();
    pass.events.push_back(e);
    if (e.text.starts_with("out 0388 ")) {
      selected = std::stoi(e.text.substr(9), nullptr, 16);
    } else if (e.text.starts_with("out 0389 ")) {
      pass.writes.push_back({selected, std::stoi(e.text.substr(9), nullptr, 16)});
    } else if (e.text.starts_with("rnd ")) {
      ++pass.draws;
    }
  }
  return passes;
}

// A landing: the object drawn with its bottom row at 146 and erased in the same pass.
bool Lands(const Pass& pass) {
  bool drawn = false;
  for (const TraceEvent& e : pass.events) {
    if (!e.text.starts_with("fb ")) {
      continue;
    }
    const int offset = std::stoi(e.text.substr(3));
    const bool row146 = offset >= 146 * 320 && offset < 147 * 320 + 2;
    if (row146 && e.text.ends_with(" 04")) {
      drawn = true;
    } else if (drawn && row146 && e.text.ends_with(" 00")) {
      return true;
    }
  }
  return false;
}

class DemonstrationRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new std::filesystem::path(testing_support::TestFolder("demonstration"));
    const auto trace = *folder_ / "t.trace";
    run_ = new testing_support::RunResult(testing_support::RunFmnoise(
        {"--headless", "--seconds", "30", "--keys", "1s:K,2s:k,3s:Enter,4s:P,9s:p,12s:x", "--trace",
         trace.string()},
        *folder_));
    events_ = new std::vector<TraceEvent>(ParseTrace(testing_support::ReadFile(trace)));
    passes_ = new std::vector<Pass>(SplitIntoPasses(*events_));
    std::filesystem::remove_all(*folder_);
  }
  static void TearDownTestSuite() {
    delete folder_;
    delete run_;
    delete events_;
    delete passes_;
  }

  static std::filesystem::path* folder_;
  static testing_support::RunResult* run_;
  static std::vector<TraceEvent>* events_;
  static std::vector<Pass>* passes_;
};

std::filesystem::path* DemonstrationRun::folder_;
testing_support::RunResult* DemonstrationRun::run_;
std::vector<TraceEvent>* DemonstrationRun::events_;
std::vector<Pass>* DemonstrationRun::passes_;

TEST_F(DemonstrationRun, ExitsNormallyAndPrintsTheHelpPage) {
  EXPECT_EQ(run_->status, 0) << run_->err;
  const std::string page =
      "ZORVAK - Simple FM Noise output by Miro,Tavi,Pelka1989-,Rundo,Lasse.\n"
      "\n"
      "\n"
      "Knowledge comes free of charge.\n"
      "Soundblaster is a mediocre soundcard.  All values below are HEX.\n"
      "To make a simple FM 'noise' (3 steps), do this:\n"
      "1- Write the following data onto their respective registers: (see notes)\n"
      "   (1st value is register, 2nd is data):  20 07  23 80  40 00  43 00  60 72\n"
      "63 72  80 22  83 22  E0 00  E3 03  A0 98  B0 1F  C0 0F  BD 0F\n"
      "2- In a loop, start actual 'noise' by writing rnd vals from 00-FF into #A0\n"
      "   and values from 20-3F into #B0.  Within the same loop:\n"
      "3- Trigger the noise by writing 20 into #B0, then 00. (start 'noise' cycle)\n"
      "\n"
      "Notes:  This 'noise' uses 1 voice, voice 0.  FM seems to have 9 voice channels.\n"
      "        To cut noise on exit, write 00 into #B0 and bring volumes down.\n"
      "        #40,#43=operator volumes.  Volumes -> 00-1F, -> 00=loudest\n"
      "FM has over F0 internal 8-bit write-only registers. Works with\n"
      "YAMAHA FM operator technology.\n"
      "To write a register, say register #20 with value 01:\n"
      "                             -> write 20 to 0388, wait about 05 uS\n"
      "                             -> write 01 to 0389\n"
      "                             -> wait about 19 uS before nxt op\n";
  EXPECT_EQ(run_->out, page);
}

TEST_F(DemonstrationRun, StartUpPaintsTheGroundColumnByColumnAndLoadsTheProgramme) {
  const Pass& start = passes_->front();
  std::vector<int> stores;
  for (const TraceEvent& e : start.events) {
    if (e.text.starts_with("fb ") && stores.size() < 16000) {
      EXPECT_TRUE(e.text.ends_with(" 02")) << e.text;
      stores.push_back(std::stoi(e.text.substr(3)));
    }
  }
  ASSERT_EQ(stores.size(), 16000u);
  for (int i = 0; i < 16000; ++i) {
    ASSERT_EQ(stores[i], (150 + i % 50) * 320 + i / 50) << i;
  }
  const std::vector<std::pair<int, int>> setup = {
      {0x01, 0x20}, {0xB0, 0x00}, {0xA0, 0x00}, {0x20, 0x07}, {0x23, 0x80}, {0x40, 0x00},
      {0x60, 0x72}, {0x63, 0x72}, {0x80, 0x22}, {0x83, 0x22}, {0x43, 0x00}, {0xE0, 0x00},
      {0xE3, 0x03}, {0xA0, 0x98}, {0xC0, 0x0F}, {0xBD, 0x0F}, {0xB0, 0x1F}, {0xB0, 0x20}};
  ASSERT_GT(start.writes.size(), 256 + setup.size());
  EXPECT_TRUE(std::equal(setup.begin(), setup.end(), start.writes.begin() + 256));
}

TEST_F(DemonstrationRun, EveryPassMakesSixNoiseWritesWithTheSweepAndEveryImpactOneTrigger) {
  const std::vector<Pass>& passes = *passes_;
  ASSERT_GT(passes.size(), 2050u);  // the sweep wraps at least once
  int landings = 0;
  int spawns = 0;
  for (std::size_t n = 0; n + 1 < passes.size(); ++n) {
    SCOPED_TRACE(n);
    const Pass& pass = passes[n];
    const std::size_t first = n == 0 ? 256 + 18 : 0;  // pass 0 follows start-up's writes
    ASSERT_GE(pass.writes.size(), first + 6);
    const auto noise = pass.writes.begin() + first;
    EXPECT_EQ(noise[0].first, 0xA0);
    EXPECT_LT(noise[0].second, 0xFF);
    EXPECT_EQ(noise[1].first, 0xB0);
    EXPECT_GE(noise[1].second, 0x20);
    EXPECT_LT(noise[1].second, 0x3F);
    EXPECT_EQ(noise[3], (std::pair{0xB0, 0x20}));
    EXPECT_EQ(noise[4], (std::pair{0xA0, static_cast<int>(n % 256)}));
    EXPECT_EQ(noise[5], (std::pair{0xB0, static_cast<int>(0x20 + (n % 1024) / 256)}));

    const bool key_trigger = pass.key == "key 4B" || pass.key == "key 6B" || pass.key == "key 0D";
    const bool should_trigger = n == 0 || key_trigger || (n > 0 && Lands(passes[n - 1]));
    const std::vector<std::pair<int, int>> trigger = {{0xB0, 0x00}, {0xB0, 0x20}};
    EXPECT_EQ(pass.writes.size(), first + (should_trigger ? 8 : 6));
    if (should_trigger) {
      EXPECT_TRUE(std::equal(trigger.begin(), trigger.end(), noise + 6));
    }
    landings += Lands(pass);
    spawns += pass.draws == 7;  // a spawn's three draws after the pass's four
    EXPECT_TRUE(pass.draws == 4 || pass.draws == 7) << pass.draws;
  }
  EXPECT_GE(landings, 3);
  EXPECT_GE(spawns, 2);
}

TEST_F(DemonstrationRun, ThePaletteFlashesBetweenItsLevels) {
  std::map<std::string, int> entries;  // "entry=r,g,b" -> times written
  for (std::size_t i = 0; i + 3 < events_->size(); ++i) {
    const std::string& text = (*events_)[i].text;
    if (text.starts_with("out 03C8 ")) {
      const auto level = [&](std::size_t k) {
        return std::stoi((*events_)[i + k].text.substr(9), nullptr, 16);
      };
      ++entries[fmt::format("{}={},{},{}", level(0), level(1), level(2), level(3))];
    }
  }
  for (int grey = 22; grey <= 30; ++grey) {
    EXPECT_GT(entries[fmt::format("0={},{},{}", grey, grey, grey)], 0) << grey;
  }
  EXPECT_GT(entries["2=0,28,0"], 0);
  EXPECT_GT(entries["2=0,14,0"], 1);
  EXPECT_GT(entries["0=0,0,0"], 0);
  for (const auto& [entry, count] : entries) {
    const bool known = entry == "2=0,28,0" || entry == "2=0,14,0" || entry == "0=0,0,0" ||
                       (entry.starts_with("0=") && entry >= "0=22" && entry <= "0=30,30,30");
    EXPECT_TRUE(known) << entry;
  }
}

}  // namespace
