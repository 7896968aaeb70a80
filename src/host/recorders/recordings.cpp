#include "host/recorders/recordings.h"

#include <fmt/format.h>

#include <exception>

#include "host/platform/messages.h"

namespace host {

Recordings::Recordings(const std::vector<OutputRequest>& requests, const RecorderContext& context) {
  for (const OutputRequest& request : requests) {
    recorders_.push_back(request.type->make(request, context));
  }
}

bool Recordings::Finish(std::uint64_t end_ns) {
  bool all_written = true;
  for (const std::unique_ptr<Recorder>& recorder : recorders_) {
    std::optional<std::string> error;
    try {
      error = recorder->Finish(end_ns);
    } catch (const std::exception& e) {
      error = e.what();  // one recording's fault; the others are still finished
    }
    if (error) {
      Say(*error);
      all_written = false;
    }
  }
  return all_written;
}

}  // namespace host
