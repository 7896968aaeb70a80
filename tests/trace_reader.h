// Reads a machine trace into events, checking the lines' shape on the way.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

struct TraceEvent {
  std::uint64_t time_ns;
  std::string text;  // the event and its arguments, after the time
  bool operator==(const TraceEvent&) const = default;
};

inline std::vector<TraceEvent> ParseTrace(const std::string& trace) {
  std::vector<TraceEvent> events;
  std::istringstream lines(trace);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "fmnoise-trace 1");
  std::uint64_t last = 0;
  while (std::getline(lines, line)) {
    if (line.starts_with('#')) {
      continue;
    }
    const std::size_t space = line.find(' ');
    EXPECT_NE(space, std::string::npos) << line;
    const std::uint64_t time = std::stoull(line.substr(0, space));
    EXPECT_GE(time, last) << line;
    last = time;
    events.push_back({time, line.substr(space + 1)});
  }
  return events;
}

inline std::vector<std::string> Texts(const std::vector<TraceEvent>& events) {
  std::vector<std::string> texts;
  for (const TraceEvent& e : events) {
    texts.push_back(e.text);
  }
  return texts;
}

}  // namespace testing_support
