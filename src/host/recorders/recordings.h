// The recordings of a run: one recorder for each output asked for, made through the outputs
// table, completed together however the run ends.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/recorders/outputs.h"
#include "host/recorders/recorder.h"

namespace host {

class Recordings {
 public:
  Recordings(const std::vector<OutputRequest>& requests, const RecorderContext& context);

  // Completes every recording of a run that ended at end_ns, in the order asked; reports each
  // that failed on standard error, one line each (unless `quiet`: the run says why it ended),
  // and gives false if there was one. One that runs out of memory is dropped, the others
  // completed, and then std::bad_alloc is thrown.
  bool Finish(std::uint64_t end_ns, bool quiet = false);

 private:
  std::vector<std::unique_ptr<Recorder>> recorders_;
};

}  // namespace host
