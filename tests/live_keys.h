// The keys of a live run against the chords typed into it (pc_keyboard.h): what its trace says
// the program read, and what its key recording holds, which a headless run replays.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/plan/key_script_syntax.h"
#include "pc_keyboard.h"
#include "trace_reader.h"

namespace testing_support {

// Each chord in turn read with the BIOS's codes, the last by the final key wait; and the
// recording of the run holding every one by its whole key word. A chord read wrong is named.
inline void ExpectTheChordsRead(const std::vector<PcChord>& typed, const std::string& trace,
                                const std::string& recording) {
  std::vector<std::string> read;
  std::string waited;
  for (const TraceEvent& event : ParseTrace(trace)) {
    if (event.text.starts_with("key ")) {
      read.push_back(event.text);
    } else if (event.text.starts_with("keywait ")) {
      waited = event.text;
    }
  }
  std::vector<machine::BiosKey> recorded;
  for (const host::ScriptedKey& key : host::ParseKeyScript(recording).keys) {
    recorded.push_back(key.key);
  }
  ASSERT_FALSE(typed.empty());
  std::vector<std::string> expected;
  for (std::size_t i = 0; i + 1 < typed.size(); ++i) {
    expected.push_back(KeyLine(typed[i].word));
  }
  char last[16];
  std::snprintf(last, sizeof last, "keywait %02X", typed.back().word.character);
  EXPECT_EQ(waited, last) << Describe(typed.back());
  if (read.size() != expected.size() || recorded.size() != typed.size()) {
    // Where the program's keys part from the chords typed, and what came from there on.
    std::size_t at = 0;
    while (at < read.size() && at < expected.size() && read[at] == expected[at]) {
      ++at;
    }
    std::string from_there;
    for (std::size_t i = at; i < at + 8; ++i) {
      from_there += "\n  " + (i < typed.size() ? Describe(typed[i]) : std::string("-")) +
                    " read as " + (i < read.size() ? read[i] : std::string("-"));
    }
    ADD_FAILURE() << "read " << read.size() << " keys of " << expected.size() << ", recorded "
                  << recorded.size() << " of " << typed.size() << "; from key " << at << ":"
                  << from_there;
    return;
  }
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (i < expected.size()) {
      EXPECT_EQ(read[i], expected[i]) << Describe(typed[i]);
    }
    EXPECT_EQ(recorded[i], typed[i].word)
        << Describe(typed[i]) << " recorded as " << KeyLine(recorded[i]);
  }
}

}  // namespace testing_support
