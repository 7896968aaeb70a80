#include "host/platform/recording_date.h"

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace host {

std::string RecordingDate() {
  std::time_t when = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    const std::string_view digits(epoch);
    long long seconds = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
    if (error == std::errc() && end == digits.data() + digits.size() && seconds >= 0) {
      when = static_cast<std::time_t>(seconds);
    }
  }
  std::tm day{};
  ::gmtime_r(&when, &day);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &day);
  return text;
}

}  // namespace host
