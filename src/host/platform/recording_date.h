// The day a recording is made, as its tags give it (YYYY-MM-DD, UTC): the day that the
// SOURCE_DATE_EPOCH environment variable names when it is set, as reproducible builds and tests
// set it so that the same run writes the same bytes; today otherwise.
#pragma once

#include <string>

namespace host {

std::string RecordingDate();

}  // namespace host
