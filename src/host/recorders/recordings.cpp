#include "host/recorders/recordings.h"

#include <fmt/format.h>

#include <exception>
#include <new>

#include "host/platform/messages.h"

namespace host {

Recordings::Recordings(const std::vector<OutputRequest>& requests, const RecorderContext& context) {
  for (const OutputRequest& request : requests) {
    recorders_.push_back(request.type->make(request, context));
  }
}

bool Recordings::Finish(std::uint64_t end_ns, bool quiet) {
  bool all_written = true;
  bool out_of_memory = false;
  for (std::unique_ptr<Recorder>& recorder : recorders_) {
    std::optional<std::string> error;
    try {
      error = recorder->Finish(end_ns);
    } catch (const std::bad_alloc&) {
      recorder.reset();  // its file goes, and the memory it held is there for the others
      out_of_memory = true;
      continue;
    } catch (const std::exception& e) {
      error = e.what();  // one recording's fault; the others are still finished
    }
    if (error) {
      if (!quiet) {
        Say(*error);
      }
      all_written = false;
    }
  }
  if (out_of_memory) {
    throw std::bad_alloc();
  }
  return all_written;
}

}  // namespace host
