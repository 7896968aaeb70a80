// What a recording says about itself in its tags: the work, who made it, the software that
// recorded it, and when.
#pragma once

#include <string>

namespace host {

struct Tags {
  std::string title;     // the demonstration's own name
  std::string game;      // the program the noise comes from
  std::string author;    // its authors, as its banner names them
  std::string year;      // the year of the program
  std::string system;    // the machine it plays on
  std::string software;  // "fmnoise VERSION"
  std::string date;      // the day of the recording, YYYY-MM-DD
};

}  // namespace host
