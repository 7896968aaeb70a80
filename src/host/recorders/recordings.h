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
  // that failed on standard error, one line each, and gives false if there was one.
  bool Finish(std::uint64_t end_ns);

 private:
  std::vector<std::unique_ptr<Recorder>> recorders_;
};

}  // namespace host
